// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "drawing_surface.h"

#include "twips.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace quillmark {
namespace {

// The pixels a frame's outline covers: its four one-pixel edges.
std::array<QRect, 4> edgesOf(const QRect& frame) {
    return {QRect(frame.left(), frame.top(), frame.width(), 1),
            QRect(frame.left(), frame.bottom(), frame.width(), 1),
            QRect(frame.left(), frame.top(), 1, frame.height()),
            QRect(frame.right(), frame.top(), 1, frame.height())};
}

// The rectangle a frame between two window points is: both points lie on its outline, in
// whatever order they were pressed. In logical pixels, the corners as its top-left and
// bottom-right pixels. Not QRect(p0, p1).normalized(): for a second corner left of or
// above the first, that gives the rectangle one pixel inside both corners on that axis.
QRect outlineOf(const DrawFrame& frame) {
    const QPoint a = pixelsOf(frame.p0);
    const QPoint b = pixelsOf(frame.p1);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

DrawingSurface::DrawingSurface(QWidget* clientArea) : QWidget(clientArea) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(clientArea->size());
    clientArea->installEventFilter(this);
}

bool DrawingSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        resize(parentWidget()->size());
    }
    return QWidget::eventFilter(watched, event);
}

void DrawingSurface::drawFrame(const DrawFrame& frame) {
    const QRect outline = outlineOf(frame);
    colour_ = colourFromNumber(frame.colour);
    QRegion edges;
    for (const QRect& edge : edgesOf(outline)) {
        edges += edge;
    }
    // Painted now, with whatever else was waiting to be painted, and in no later paint: the
    // window's image holds the frame until something paints over that part of it. The
    // controls in front of the surface stay in front of the frame. Should the paint not
    // come at once, the next one draws it, since the edges stay due for painting.
    unpainted_ = outline;
    repaint(edges);
}

void DrawingSurface::clear() {
    unpainted_.reset();
    update();
}

void DrawingSurface::paintEvent(QPaintEvent*) {
    if (!unpainted_) {
        return;
    }
    // The painter is clipped to what this paint covers.
    QPainter painter(this);
    for (const QRect& edge : edgesOf(*unpainted_)) {
        painter.fillRect(edge, colour_);
    }
    unpainted_.reset();
}

} // namespace quillmark
