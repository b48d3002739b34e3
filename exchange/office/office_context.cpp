// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_context.h"

#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <mutex>

namespace quillmark {

namespace css = com::sun::star;
using rtl::OUString;

css::uno::Reference<css::uno::XComponentContext> localContext() {
    static std::mutex guard;
    static css::uno::Reference<css::uno::XComponentContext>* cached = nullptr;
    const std::lock_guard lock(guard);
    if (cached == nullptr) {
        // Without the office's API types the local type manager cannot describe
        // XDesktop2 and its kin, and creating the Desktop proxy crashes instead of throwing.
        rtl::Bootstrap::set(OUString::createFromAscii("URE_MORE_TYPES"),
                            OUString::createFromAscii("<" QUILLMARK_OFFICE_PROGRAM_URL "/types>*"));
        auto context = cppu::defaultBootstrap_InitialComponentContext(
            OUString::createFromAscii(QUILLMARK_OFFICE_PROGRAM_URL "/unorc"));
        cached = new css::uno::Reference<css::uno::XComponentContext>(context);
    }
    return *cached;
}

std::string toStdString(const OUString& text) {
    const rtl::OString bytes = text.toUtf8();
    return {bytes.getStr(), static_cast<std::size_t>(bytes.getLength())};
}

} // namespace quillmark
