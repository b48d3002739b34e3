// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// CPU per pointer move measured inside one process, for comparing two builds of the window
// without the X server's scheduling in the figure: the window and a floor widget (mouse
// tracking and one label) get the same moves through Qt's own input path, each followed by
// the paint and the flush it causes. The moves come back to back, so the window's pacing of
// its paints to the screen's refresh is taken out: every move is painted, as on a screen
// that refreshes at each move. A second floor, the painted-move floor, makes the same
// visible change as the window with the least work a Qt widget does for it.
//
//   move_cost PICTURE [MOVES] [ROUNDS]
//       prints "window pointer-floor ratio painted-floor ratio" in µs per move

#include "form1.h"
#include "frame_pacer.h"
#include "paint_floor.h"
#include "picture_box.h"
#include "picture_import.h"
#include "pointer_floor.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// The moves of the benchmark's driver: a sweep over a 700 x 640 area, 5 pixels in.
double perMove(QWidget& window, QPoint origin, int moves) {
    QWindow* handle = window.windowHandle();
    const auto at = [&](int i) { return origin + QPoint(5 + (i * 7) % 695, 5 + (i * 5) % 635); };
    for (int i = 0; i < 100; ++i) {
        QTest::mouseMove(handle, at(i));
        QCoreApplication::processEvents();
    }
    const double before = cpuMicroseconds();
    for (int i = 0; i < moves; ++i) {
        QTest::mouseMove(handle, at(i));
        QCoreApplication::processEvents();
    }
    return (cpuMicroseconds() - before) / moves;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: move_cost PICTURE [MOVES] [ROUNDS]\n");
        return 2;
    }
    const int moves = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    quillmark::Form1 form;
    delete form.findChild<quillmark::FramePacer*>();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "move_cost: the window never showed\n");
        return 2;
    }
    quillmark::PictureLoadProgress progress;
    auto loaded = quillmark::loadPicture(QString::fromLocal8Bit(argv[1]), progress);
    if (!std::holds_alternative<QImage>(loaded)) {
        std::fprintf(stderr, "move_cost: the picture did not load\n");
        return 2;
    }
    form.controls().Image1->setPicture(std::get<QImage>(std::move(loaded)));
    const QPoint picture = form.clientArea()->mapTo(&form, form.controls().Image1->pos());
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, picture + QPoint(20, 20));
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, picture + QPoint(700, 600));
    QTest::mouseClick(form.controls().cmdCollect, Qt::LeftButton);
    QCoreApplication::processEvents();

    PointerFloor floor;
    floor.resize(form.size());
    floor.move(form.pos());
    floor.show();
    if (!QTest::qWaitForWindowExposed(&floor)) {
        std::fprintf(stderr, "move_cost: the floor window never showed\n");
        return 2;
    }

    // The part of the window where the picture shows, the rest cut off at the client area's
    // edge.
    const QRect clientArea(form.clientArea()->mapTo(&form, QPoint(0, 0)),
                           form.clientArea()->size());
    const QRect shown = QRect(picture, form.controls().Image1->size()) & clientArea;
    PaintFloor painted(form.controls().Image1->picture(), shown);
    painted.resize(form.size());
    painted.move(form.pos());
    painted.show();
    if (!QTest::qWaitForWindowExposed(&painted)) {
        std::fprintf(stderr, "move_cost: the painted-move floor never showed\n");
        return 2;
    }

    std::vector<double> window, bare, least;
    for (int round = 0; round < rounds; ++round) {
        window.push_back(perMove(form, picture, moves));
        bare.push_back(perMove(floor, QPoint(0, 0), moves));
        least.push_back(perMove(painted, picture, moves));
    }
    const double w = median(window), f = median(bare), l = median(least);
    std::printf("%.1f %.1f %.2f %.1f %.2f\n", w, f, w / f, l, w / l);
    return 0;
}
