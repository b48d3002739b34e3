// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Keeps a fixed caption readable inside the fixed size its control has in the layout.

class QWidget;

namespace quillmark {

// Lowers the control's font size, half a point at a time, until its caption fits its width;
// the toolkit's default font is wider than the one the layout was drawn for.
void fitCaption(QWidget* control);

} // namespace quillmark
