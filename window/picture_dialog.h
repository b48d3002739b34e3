// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The open dialog of Import Curve: Qt's own dialog with the two picture filters.

class QFileDialog;
class QWidget;

namespace quillmark {

// Lists only the names the chosen filter matches, without regard to case, while a name of
// any other picture format can still be typed and opened with the Open button.
QFileDialog* makePictureDialog(QWidget* parent);

} // namespace quillmark
