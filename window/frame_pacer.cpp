// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quillmark {
namespace {

// Screens that report no rate, or one no screen has, are taken at the common rate.
constexpr qreal kCommonRate = 60;

// How late a timer's wake-up and the move's way from the window system may come, at most.
constexpr std::chrono::milliseconds kWakeUpLateness{1};

} // namespace

PacerClock::PacerClock(QObject* parent) : QObject(parent) {
    elapsed_.start();
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &PacerClock::wake);
}

std::chrono::nanoseconds PacerClock::now() const {
    return std::chrono::nanoseconds(elapsed_.nsecsElapsed());
}

void PacerClock::startWake(std::chrono::milliseconds after) {
    wake_.start(after);
}

void PacerClock::stopWake() {
    wake_.stop();
}

bool PacerClock::waking() const {
    return wake_.isActive();
}

FramePacer::FramePacer(QWidget* window, QWidget* pointerArea, PacerClock* clock)
    : QObject(window), window_(window), pointerArea_(pointerArea),
      clock_(clock != nullptr ? clock : new PacerClock(this)) {
    connect(clock_, &PacerClock::wake, this, &FramePacer::paintNow);
    window_->installEventFilter(this);
    pointerArea_->installEventFilter(this);
}

std::chrono::nanoseconds FramePacer::refreshInterval() const {
    qreal rate = window_->screen() != nullptr ? window_->screen()->refreshRate() : 0;
    if (!(rate >= 20 && rate <= 1000)) {
        rate = kCommonRate;
    }
    return std::chrono::nanoseconds(static_cast<qint64>(1e9 / rate));
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pointerArea_ && event->type() == QEvent::MouseMove) {
        movedSinceLastPaint_ = true;
    } else if (watched == pointerArea_ && (event->type() == QEvent::MouseButtonPress ||
                                           event->type() == QEvent::MouseButtonDblClick)) {
        movedSinceLastPaint_ = false;
    } else if (watched == window_ && event->type() == QEvent::UpdateRequest) {
        // A held paint starts early by the time the last held one took and by a wake-up's
        // lateness, so that it is on the screen within one refresh of the move that asked
        // for it.
        const std::chrono::nanoseconds early =
            lastPaint_.count() >= 0 ? refreshInterval() - (clock_->now() - lastPaint_) -
                                          heldPaintTime_ - kWakeUpLateness
                                    : std::chrono::nanoseconds(0);
        if (movedSinceLastPaint_ && early.count() > 0) {
            // Qt sends the window no further request until this one is handled, and every
            // change until then joins the paint the wake-up lets through. The wake-up comes
            // at the millisecond before it is due, never after.
            if (!clock_->waking()) {
                clock_->startWake(std::chrono::floor<std::chrono::milliseconds>(early));
            }
            return true;
        }
        clock_->stopWake();
        movedSinceLastPaint_ = false;
        lastPaint_ = clock_->now();
    }
    return QObject::eventFilter(watched, event);
}

void FramePacer::paintNow() {
    // The request goes through this filter again; the pause it waited for has passed.
    movedSinceLastPaint_ = false;
    const std::chrono::nanoseconds start = clock_->now();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    // The paint and the flush to the screen happen within the request.
    heldPaintTime_ = std::min(clock_->now() - start, refreshInterval() / 2);
}

} // namespace quillmark
