// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The floor programs the window is measured against, each the least a Qt 6 program of that
// kind does: "empty" shows an empty window of the main window's size; "pointer" shows the
// same window with mouse tracking and one label that shows the pointer's x at each move.

#include "pointer_floor.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

namespace {

// The main window's size in logical pixels: 15240 x 10710 twips and its status line.
constexpr int kWidth = 1016;
constexpr int kHeight = 736;

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool pointer = argc > 1 && std::strcmp(argv[1], "pointer") == 0;
    QWidget* window = pointer ? new PointerFloor : new QWidget;
    window->resize(kWidth, kHeight);
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
