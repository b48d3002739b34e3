// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The controls of Form1, in one record: the window builds them into it, the effects are
// applied to them through it, and tests read them from it.

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmark {

class DrawingSurface;
class LineShape;
class PictureBox;

// The window's controls, under the names the layout gives them; arrays indexed as it says.
struct Form1Controls {
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdMargine = nullptr;
    QPushButton* cmdCollect = nullptr;
    QPushButton* cmdExport = nullptr;
    std::array<QLineEdit*, 3> txtX{}; // 0 min, 1 max, 2 value
    std::array<QLineEdit*, 3> txtY{};
    QCheckBox* ChkLogx = nullptr;
    QCheckBox* ChkLogy = nullptr;
    std::array<QLabel*, 2> Label1{};
    std::array<QLabel*, 3> Label2{};
    std::array<QLabel*, 7> Label3{}; // step number minus one
    std::array<QLabel*, 2> Label4{};
    QLabel* Label5 = nullptr;
    QLabel* lblx = nullptr;
    QLabel* lbly = nullptr;
    std::array<QLabel*, 2> lblMsg1{}; // the corner asked for
    PictureBox* Image1 = nullptr;
    LineShape* Line1 = nullptr;
    LineShape* Line2 = nullptr;
    LineShape* Line3 = nullptr;
    LineShape* Line4 = nullptr;
    DrawingSurface* surface = nullptr;
};

} // namespace quillmark
