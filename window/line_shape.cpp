// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "line_shape.h"

#include "device_pixels.h"
#include "twips.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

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
    const QPoint a = grid.pixelOf(from);
    const QPoint b = grid.pixelOf(to);
    if (a.x() == b.x() || a.y() == b.y()) {
        // A level or upright line: the device pixels from one end to the other, the end
        // point itself left out as the platform's line drawing does, and at least one
        // line width long, so that a line of no length still shows.
        const int width = grid.lineWidth();
        const QPoint start(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
        devicePixels_ = QRect(start.x(), start.y(), std::max(std::abs(b.x() - a.x()), width),
                              std::max(std::abs(b.y() - a.y()), width));
        const QRect cover = grid.coverOf(devicePixels_);
        // Where the line fills its whole rectangle, what lies beneath need not be painted
        // where it lands.
        setAttribute(Qt::WA_OpaquePaintEvent, grid.fills(cover, devicePixels_));
        setGeometry(cover);
        return;
    }
    devicePixels_ = QRect();
    const QPoint p = pixelsOf(from);
    const QPoint q = pixelsOf(to);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setGeometry(std::min(p.x(), q.x()), std::min(p.y(), q.y()),
                std::max(std::abs(q.x() - p.x()), 1), std::max(std::abs(q.y() - p.y()), 1));
}

void LineShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        painter.fillRect(rect(), colour());
        return;
    }
    if (!devicePixels_.isNull()) {
        DeviceGrid(*this).paintInDevicePixels(painter);
        painter.fillRect(devicePixels_, colour());
        return;
    }
    painter.setPen(QPen(colour(), 1));
    painter.drawLine(pixelsOf(from_) - pos(), pixelsOf(to_) - pos());
}

} // namespace quillmark
