// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <chrono>

namespace quillmark {
namespace {

// Screens that report no rate, or one no screen has, are taken at the common rate.
constexpr qreal kCommonRate = 60;

} // namespace

FramePacer::FramePacer(QWidget* window, QWidget* pointerArea)
    : QObject(window), window_(window), pointerArea_(pointerArea) {
    heldPaint_.setSingleShot(true);
    heldPaint_.setTimerType(Qt::PreciseTimer);
    connect(&heldPaint_, &QTimer::timeout, this, &FramePacer::paintNow);
    window_->installEventFilter(this);
    pointerArea_->installEventFilter(this);
}

qint64 FramePacer::refreshInterval() const {
    qreal rate = window_->screen() != nullptr ? window_->screen()->refreshRate() : 0;
    if (!(rate >= 20 && rate <= 1000)) {
        rate = kCommonRate;
    }
    return static_cast<qint64>(1e9 / rate);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pointerArea_ && event->type() == QEvent::MouseMove) {
        movedSinceLastPaint_ = true;
    } else if (watched == pointerArea_ && (event->type() == QEvent::MouseButtonPress ||
                                           event->type() == QEvent::MouseButtonDblClick)) {
        movedSinceLastPaint_ = false;
    } else if (watched == window_ && event->type() == QEvent::UpdateRequest) {
        const qint64 early =
            sinceLastPaint_.isValid() ? refreshInterval() - sinceLastPaint_.nsecsElapsed() : 0;
        if (movedSinceLastPaint_ && early > 0) {
            // Qt sends the window no further request until this one is handled, and every
            // change until then joins the paint the timer lets through.
            if (!heldPaint_.isActive()) {
                heldPaint_.start(
                    std::chrono::ceil<std::chrono::milliseconds>(std::chrono::nanoseconds(early)));
            }
            return true;
        }
        heldPaint_.stop();
        movedSinceLastPaint_ = false;
        sinceLastPaint_.start();
    }
    return QObject::eventFilter(watched, event);
}

void FramePacer::paintNow() {
    // The request goes through this filter again; the pause it waited for has passed.
    movedSinceLastPaint_ = false;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
}

} // namespace quillmark
