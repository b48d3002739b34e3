// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "line_shape.h"

#include "device_pixels.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace quillmark {

LineShape::LineShape(QWidget* parent, QColor colour) : QWidget(parent), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QColor LineShape::colour() const {
    return colour_.isValid() ? colour_ : palette().color(QPalette::WindowText);
}

void LineShape::setEnds(WindowPoint from, WindowPoint to) {
    from_ = from;
    to_ = to;
    // The end points are given in the parent's twips.
    const DeviceGrid grid(*parentWidget());
    // Every line of the window is level or upright. Across, it lies on the device pixels
    // that hold its end points, which for the crosshair is the pixel the pointer points at.
    // Along, it runs from edge to edge as Qt shows a widget there, so that a crosshair spans
    // the picture area's device pixels exactly; the end point is left out, as the platform's
    // line drawing does. A line of no length still shows one line width.
    const int width = grid.lineWidth();
    const QPoint at = grid.pixelOf(from);
    const QPoint start = grid.edgeOf(WindowPoint{std::min(from.x, to.x), std::min(from.y, to.y)});
    const QPoint end = grid.edgeOf(WindowPoint{std::max(from.x, to.x), std::max(from.y, to.y)});
    if (from.x == to.x) {
        devicePixels_ = QRect(at.x(), start.y(), width, std::max(end.y() - start.y(), width));
    } else {
        devicePixels_ = QRect(start.x(), at.y(), std::max(end.x() - start.x(), width), width);
    }
    const QRect cover = grid.coverOf(devicePixels_);
    // Where the line fills its whole rectangle, what lies beneath need not be painted where
    // it lands.
    setAttribute(Qt::WA_OpaquePaintEvent, grid.fills(cover, devicePixels_));
    setGeometry(cover);
}

void LineShape::showEvent(QShowEvent*) {
    // The window exists once the line shows in it, and its ratio is its screen's: a line
    // placed before, or while hidden, was placed at another ratio.
    QWindow* const window = this->window()->windowHandle();
    if (window != nullptr && window != shownIn_) {
        shownIn_ = window;
        connect(window, &QWindow::screenChanged, this, [this] { setEnds(from_, to_); });
    }
    setEnds(from_, to_);
}

void LineShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        painter.fillRect(rect(), colour());
        return;
    }
    DeviceGrid(*this).paintInDevicePixels(painter);
    painter.fillRect(devicePixels_, colour());
}

} // namespace quillmark
