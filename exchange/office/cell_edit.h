// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Whether the user is typing into a cell of a spreadsheet view, and into which cell.

#include "accessible_children.h"

#include <com/sun/star/frame/XController.hpp>

#include <optional>

namespace quillmark {

// A cell, rows and columns counted from 1.
struct CellPosition {
    int row = 0;
    int column = 0;
};

// A cell edit open in a view; cell is empty where the view does not say which cell it is in.
struct OpenCellEdit {
    std::optional<CellPosition> cell;
};

// The cell edit open in the view of controller, if any. Calc commits an open edit into its
// cell when the user presses Enter, over whatever was written there meanwhile.
//
// The view's accessibility tree is what tells: while a cell edit is open, the pane of the view
// that shows it has an object for the text being edited, last among the pane's children and
// named after the cell ("Cell A2" in English), which goes when the edit ends. Neither the
// controller nor its selection says whether an edit is open, and a command's dispatch state
// says so only as a side effect of which commands the edit happens to serve. The tree's
// children are read through children, in the form the office declares them. Throws what the
// office's calls throw.
[[nodiscard]] std::optional<OpenCellEdit>
openCellEdit(const com::sun::star::uno::Reference<com::sun::star::frame::XController>& controller,
             const AccessibleChildren& children);

} // namespace quillmark
