// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "line_shape.h"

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
    const QPoint a = pixelsOf(from);
    const QPoint b = pixelsOf(to);
    // Like the platform's line drawing, the end point itself is left out; a line of no
    // length still shows its one pixel.
    const int width = std::max(std::abs(b.x() - a.x()), 1);
    const int height = std::max(std::abs(b.y() - a.y()), 1);
    // A level or upright line fills its whole rectangle, so what lies beneath it need not be
    // painted where it lands.
    setAttribute(Qt::WA_OpaquePaintEvent, width == 1 || height == 1);
    setGeometry(std::min(a.x(), b.x()), std::min(a.y(), b.y()), width, height);
}

void LineShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (width() == 1 || height() == 1) {
        painter.fillRect(rect(), colour());
        return;
    }
    painter.setPen(QPen(colour(), 1));
    const QPoint a = pixelsOf(from_) - pos();
    const QPoint b = pixelsOf(to_) - pos();
    painter.drawLine(a, b);
}

} // namespace quillmark
