// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The children of an office's accessibility objects, whichever office version answers.

#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/reflection/XIdlMethod.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <cstdint>

namespace quillmark {

// Counts and fetches the children of accessibility objects through the office's own
// reflection, so that the calls take the form the running office declares.
//
// LibreOffice 7.4 declares XAccessibleContext's child count and child index as long; later
// versions (25.2) as hyper. The link marshals a direct call in the form of the office this
// program was built against, and an office of the other form breaks the whole link at the
// first such call ("Binary URP bridge disposed during call"). The reflection's invoke carries
// its arguments and result as typed values, which both sides read alike. The object's other
// calls (its role, its name) did not change and go directly.
class AccessibleChildren {
public:
    // Looks the two calls up in the office of the remote context; throws what the office's
    // calls throw.
    explicit AccessibleChildren(
        const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote);

    [[nodiscard]] std::int64_t
    count(const com::sun::star::uno::Reference<com::sun::star::accessibility::XAccessibleContext>&
              node) const;
    // The child, or none when it went since the children were counted (an edit that ends
    // meanwhile takes its object along) or its index is beyond any the office can count.
    [[nodiscard]] com::sun::star::uno::Reference<com::sun::star::accessibility::XAccessible>
    child(const com::sun::star::uno::Reference<com::sun::star::accessibility::XAccessibleContext>&
              node,
          std::int64_t index) const;

private:
    com::sun::star::uno::Reference<com::sun::star::reflection::XIdlMethod> count_;
    com::sun::star::uno::Reference<com::sun::star::reflection::XIdlMethod> child_;
};

} // namespace quillmark
