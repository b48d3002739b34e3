// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "accessible_children.h"

#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/reflection/XIdlClass.hpp>
#include <com/sun/star/reflection/XIdlReflection.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/ustring.hxx>

#include <limits>

namespace quillmark {
namespace {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using rtl::OUString;

// Reads the child count and single children of an accessible node through UNO reflection instead
// of direct interface calls. The constructor gets the description of XAccessibleContext from the
// remote context and keeps its two methods; count and child then invoke them on the node they are
// given. What the node throws arrives wrapped in an InvocationTargetException, which rethrowTarget
// unwraps, so callers see the node's own exception.
Reference<css::reflection::XIdlMethod> methodOf(const Reference<css::reflection::XIdlClass>& type,
                                                const char* name) {
    return Reference<css::reflection::XIdlMethod>(type->getMethod(OUString::createFromAscii(name)),
                                                  css::uno::UNO_SET_THROW);
}

// What the object threw, as a direct call would have thrown it (a disposed object's
// DisposedException, say), rather than the reflection's wrapper.
[[noreturn]] void rethrowTarget(const css::reflection::InvocationTargetException& error) {
    // throwException needs an Any that holds an exception; with anything else inside, the wrapper
    // itself is thrown on.
    if (error.TargetException.getValueTypeClass() == css::uno::TypeClass_EXCEPTION) {
        cppu::throwException(error.TargetException);
    }
    throw error;
}

} // namespace

// The THROW forms turn a missing singleton, type or method into an exception here, so a
// constructed object has both methods set.
AccessibleChildren::AccessibleChildren(const Reference<css::uno::XComponentContext>& remote) {
    const Reference<css::reflection::XIdlReflection> reflection(
        remote->getValueByName(
            OUString::createFromAscii("/singletons/com.sun.star.reflection.theCoreReflection")),
        css::uno::UNO_QUERY_THROW);
    const Reference<css::reflection::XIdlClass> type(
        reflection->forName(
            OUString::createFromAscii("com.sun.star.accessibility.XAccessibleContext")),
        css::uno::UNO_SET_THROW);
    count_ = methodOf(type, "getAccessibleChildCount");
    child_ = methodOf(type, "getAccessibleChild");
}

std::int64_t
AccessibleChildren::count(const Reference<css::accessibility::XAccessibleContext>& node) const {
    // invoke takes its arguments by non-const reference, so even an empty list needs a named
    // variable.
    Sequence<Any> none;
    // Either form of the count, long or hyper, extracts as hyper.
    sal_Int64 count = 0;
    Any result;
    try {
        result = count_->invoke(Any(node), none);
    } catch (const css::reflection::InvocationTargetException& error) {
        rethrowTarget(error);
    }
    // Without this check a result of another type would leave count at 0 and pass for a node
    // without children.
    if (!(result >>= count)) {
        throw css::uno::RuntimeException(
            OUString::createFromAscii("the office's child count is not a number"));
    }
    return count;
}

Reference<css::accessibility::XAccessible>
AccessibleChildren::child(const Reference<css::accessibility::XAccessibleContext>& node,
                          std::int64_t index) const {
    // The cast below would change an index above 2147483647 into a different one, so such an index
    // gets the same empty reference as one past the last child.
    if (index < 0 || index > std::numeric_limits<sal_Int32>::max()) {
        return nullptr;
    }
    // A long, which the office widens where it declares a hyper.
    Sequence<Any> arguments(1);
    arguments.getArray()[0] <<= static_cast<sal_Int32>(index);
    Reference<css::accessibility::XAccessible> child;
    try {
        child_->invoke(Any(node), arguments) >>= child;
    } catch (const css::reflection::InvocationTargetException& error) {
        // A node can lose children between the count and this call, so an index out of bounds
        // means no child; other exceptions go on to the caller.
        if (error.TargetException.isExtractableTo(
                cppu::UnoType<css::lang::IndexOutOfBoundsException>::get())) {
            return nullptr;
        }
        rethrowTarget(error);
    }
    return child;
}

} // namespace quillmark
