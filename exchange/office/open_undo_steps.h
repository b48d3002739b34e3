// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The export's steps in a document's undo list, and the end of one left open.

#include <com/sun/star/document/XUndoManager.hpp>

#include <string_view>

namespace quillmark {

// The title of the export's step in the document's undo list; also how the step of an export
// that ended without closing it is told from another program's.
inline constexpr std::string_view kUndoTitlePrefix = "Quillmark: ";

// Closes the export's steps left open in the document: an export that ended without its step's
// end (the program killed, or the office stopped until the time limit passed) leaves it open,
// and the office keeps it open with no client behind it, folds the user's edits into it and
// refuses Undo until it is closed. An open step shows as a list that refuses Undo though it
// holds steps; only one with an export's title is closed, never another program's.
void closeLeftOpen(
    const com::sun::star::uno::Reference<com::sun::star::document::XUndoManager>& undo);

} // namespace quillmark
