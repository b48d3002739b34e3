// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "drawing_surface.h"

#include "device_pixels.h"
#include "twips.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <array>

namespace quillmark {
namespace {

// The device pixels a frame's outline covers: its four edges, one line width across.
std::array<QRect, 4> edgesOf(const QRect& frame, int width) {
    return {QRect(frame.left(), frame.top(), frame.width(), width),
            QRect(frame.left(), frame.bottom() - width + 1, frame.width(), width),
            QRect(frame.left(), frame.top(), width, frame.height()),
            QRect(frame.right() - width + 1, frame.top(), width, frame.height())};
}

// The rectangle of device pixels a frame between two window points is: the device pixels
// of both points lie on its outline, in whatever order they were pressed, and the edges
// run from there to the right and downwards. Not QRect(p0, p1).normalized(): for a second
// corner left of or above the first, that gives the rectangle one pixel inside both
// corners on that axis.
QRect outlineOf(const DrawFrame& frame, const DeviceGrid& grid) {
    const QPoint a = grid.pixelOf(frame.p0);
    const QPoint b = grid.pixelOf(frame.p1);
    const int last = grid.lineWidth() - 1;
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) + last, std::max(a.y(), b.y()) + last));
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
    } else if (watched == shownIn_) {
        paintShownAgain(*event);
    }
    return QWidget::eventFilter(watched, event);
}

// The windowing system asks for parts of the window that were covered, or for the whole
// window once it is mapped again after being unmapped or minimised. Qt would hand them
// back from the window's image, frame included; they are painted afresh instead, so that
// the frame is gone there as the picture shows again. What Qt 6.4 delivers to the window
// for that: a paint event naming the part for a part that was covered; for a window
// mapped again an expose event for the whole window before the paint events, which is
// taken for the whole window at once so that the frame never shows there meanwhile.
void DrawingSurface::paintShownAgain(const QEvent& event) {
    if (event.type() == QEvent::Expose) {
        if (!shownIn_->isExposed()) {
            unexposed_ = true;
        } else if (unexposed_) {
            unexposed_ = false;
            if (frameMayShow_) {
                frameMayShow_ = false;
                update();
            }
        }
    } else if (event.type() == QEvent::Paint && frameMayShow_) {
        // Asked of the surface rather than of the window: Qt leaves the opaque picture out
        // of a window's own repaint, but paints whatever lies beneath a surface that is not.
        const QPoint inWindow = mapTo(this->window(), QPoint(0, 0));
        update(static_cast<const QPaintEvent&>(event).region().translated(-inWindow));
    }
}

void DrawingSurface::showEvent(QShowEvent* event) {
    QWindow* const window = this->window()->windowHandle();
    if (window != nullptr && window != shownIn_) {
        if (shownIn_) {
            shownIn_->removeEventFilter(this);
        }
        shownIn_ = window;
        shownIn_->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

void DrawingSurface::drawFrame(const DrawFrame& frame) {
    const DeviceGrid grid(*this);
    const QRect outline = outlineOf(frame, grid);
    colour_ = colourFromNumber(frame.colour);
    QRegion edges;
    for (const QRect& edge : edgesOf(outline, grid.lineWidth())) {
        edges += grid.coverOf(edge);
    }
    // Painted now, with whatever else was waiting to be painted, and in no later paint: the
    // window's image holds the frame until something paints over that part of it. The
    // controls in front of the surface stay in front of the frame. Should the paint not
    // come at once, the next one draws it, since the edges stay due for painting.
    unpainted_ = outline;
    frameMayShow_ = true;
    repaint(edges);
}

void DrawingSurface::clear() {
    unpainted_.reset();
    frameMayShow_ = false;
    update();
}

void DrawingSurface::paintEvent(QPaintEvent*) {
    if (!unpainted_) {
        return;
    }
    // The painter is clipped to what this paint covers.
    QPainter painter(this);
    const DeviceGrid grid(*this);
    grid.paintInDevicePixels(painter);
    for (const QRect& edge : edgesOf(*unpainted_, grid.lineWidth())) {
        painter.fillRect(edge, colour_);
    }
    unpainted_.reset();
}

} // namespace quillmark
