// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "window_pointer.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace quillmark {

// Stores the pointer position from the top-level window's events and uses it to refine the rounded
// positions of the widget's own events. The filter runs before the window handles an event, so the
// position is in place when a widget's handler calls positionOf(). Until follow() finds a window,
// positionOf() returns the event's own position.
WindowPointer::WindowPointer(QWidget* widget) : QObject(widget), widget_(widget) {}

void WindowPointer::follow() {
    QWindow* const window = widget_->window()->windowHandle();
    if (window == window_) {
        return;
    }
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    // A position kept from the old window would be wrong in the new one's coordinates.
    inWindow_.reset();
    if (window_ != nullptr) {
        window_->installEventFilter(this);
    }
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Enter:
            inWindow_ = static_cast<const QSinglePointEvent*>(event)->position();
            break;
        case QEvent::Leave:
            inWindow_.reset();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}

QPointF WindowPointer::positionOf(const QSinglePointEvent& event) const {
    const QPointF rounded = event.position();
    if (!inWindow_) {
        return rounded;
    }
    // The window's positions are its top-level widget's.
    const QPointF exact = *inWindow_ - QPointF(widget_->mapTo(widget_->window(), QPoint(0, 0)));
    // Rounding moves a coordinate by at most half a pixel: 10.4 agrees with 10, but a stale 14.4
    // does not, and the event's 10 is returned.
    const bool agrees =
        std::abs(exact.x() - rounded.x()) <= 0.5 && std::abs(exact.y() - rounded.y()) <= 0.5;
    return agrees ? exact : rounded;
}

} // namespace quillmark
