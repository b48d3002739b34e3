// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The UNO context of a process that talks to the office, and the office's strings as ours.

#include <com/sun/star/uno/XComponentContext.hpp>
#include <rtl/ustring.hxx>

#include <string>

namespace quillmark {

// The process's own UNO context: it knows the office's types, so that references to the
// office's objects can be marshalled, and offers the bridge factory. It is built once and
// deliberately never destroyed: an export left behind by a stuck office may still be inside a
// call when the process ends.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> localContext();

// The office's strings convert to std::string only inside the office's own build.
std::string toStdString(const rtl::OUString& text);

} // namespace quillmark
