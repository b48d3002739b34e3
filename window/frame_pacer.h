// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Paints the window at most once per refresh of its screen while the pointer moves.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

namespace quillmark {

// The time the pacer goes by: the monotonic clock, and a precise wake-up for a held paint.
// A test gives the pacer a clock it steps by hand.
class PacerClock : public QObject {
    Q_OBJECT
public:
    explicit PacerClock(QObject* parent = nullptr);

    virtual std::chrono::nanoseconds now() const;
    // Emits wake() once, `after` from now, unless stopped first.
    virtual void startWake(std::chrono::milliseconds after);
    virtual void stopWake();
    virtual bool waking() const;

signals:
    void wake();

private:
    QElapsedTimer elapsed_;
    QTimer wake_;
};

// Holds a paint that follows a pointer move sooner than one screen refresh after the last.
//
// A mouse reports 125 to 1000 moves a second and a screen refreshes at 60 to 144 Hz: a paint
// of every move would draw frames the screen never shows. A held paint goes through at the
// next refresh and shows every change made meanwhile; the controls themselves change at
// once, and a move after a pause paints at once; a held paint starts early by what the last
// one took, so that a move is on the screen within one refresh. Only a paint with a move over
// `pointerArea` since the last one, and no press there since that move, can wait; any
// other, repaint() included, goes through. A press is painted as it happens: the
// calibration frame it draws is painted by that one paint and by no later one.
class FramePacer : public QObject {
    Q_OBJECT
public:
    // Without a clock the pacer makes its own.
    FramePacer(QWidget* window, QWidget* pointerArea, PacerClock* clock = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The time from one paint to the next while the pointer moves.
    std::chrono::nanoseconds refreshInterval() const;
    void paintNow();

    QWidget* window_;
    QWidget* pointerArea_;
    PacerClock* clock_;
    std::chrono::nanoseconds lastPaint_{-1};    // -1 before the first
    bool movedSinceLastPaint_ = false;          // and not pressed since
    std::chrono::nanoseconds heldPaintTime_{0}; // what the last held paint took
};

} // namespace quillmark
