// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Paints the window at most once per refresh of its screen while the pointer moves.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace quillmark {

// Holds a paint that follows a pointer move sooner than one screen refresh after the last.
//
// A mouse reports 125 to 1000 moves a second and a screen refreshes at 60 to 144 Hz: a paint
// of every move would draw frames the screen never shows. A held paint goes through at the
// next refresh and shows every change made meanwhile; the controls themselves change at
// once, and a move after a pause paints at once. Only a paint with a move over
// `pointerArea` since the last one, and no press there since that move, can wait; any
// other, repaint() included, goes through. A press is painted as it happens: the
// calibration frame it draws is painted by that one paint and by no later one.
class FramePacer : public QObject {
    Q_OBJECT
public:
    FramePacer(QWidget* window, QWidget* pointerArea);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The time from one paint to the next while the pointer moves, in nanoseconds.
    qint64 refreshInterval() const;
    void paintNow();

    QWidget* window_;
    QWidget* pointerArea_;
    QElapsedTimer sinceLastPaint_;
    QTimer heldPaint_;
    bool movedSinceLastPaint_ = false; // and not pressed since
};

} // namespace quillmark
