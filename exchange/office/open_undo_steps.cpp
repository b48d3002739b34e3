// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "open_undo_steps.h"

#include "office_context.h"

namespace quillmark {

void closeLeftOpen(
    const com::sun::star::uno::Reference<com::sun::star::document::XUndoManager>& undo) {
    // The title is asked for only once the list is known to hold steps, since the office throws on
    // an empty one. Every condition is read again after each closing, eight at most.
    for (int depth = 0;
         depth < 8 && !undo->isLocked() && !undo->isUndoPossible() &&
         undo->getAllUndoActionTitles().hasElements() &&
         toStdString(undo->getCurrentUndoActionTitle()).starts_with(kUndoTitlePrefix);
         ++depth) {
        undo->leaveUndoContext();
    }
}

} // namespace quillmark
