// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "drawing_surface.h"

#include "twips.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <optional>

namespace quillmark {
namespace {

// The pixels a frame's outline covers: its four one-pixel edges.
std::array<QRect, 4> edgesOf(const QRect& frame) {
    return {QRect(frame.left(), frame.top(), frame.width(), 1),
            QRect(frame.left(), frame.bottom(), frame.width(), 1),
            QRect(frame.left(), frame.top(), 1, frame.height()),
            QRect(frame.right(), frame.top(), 1, frame.height())};
}

} // namespace

DrawingSurface::DrawingSurface(QWidget* clientArea)
    : QWidget(clientArea), colour_(colourFromNumber(kFrameColour)) {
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
    // The frame is kept until the surface is cleared, so a crosshair passing over it or a
    // window uncovering it leaves it whole; the same frame drawn again adds nothing.
    const QRect outline = QRect(pixelsOf(frame.p0), pixelsOf(frame.p1)).normalized();
    colour_ = colourFromNumber(frame.colour);
    if (std::find(frames_.begin(), frames_.end(), outline) == frames_.end()) {
        frames_.push_back(outline);
    }
    updateOutline(outline);
}

void DrawingSurface::clear() {
    for (const QRect& frame : frames_) {
        updateOutline(frame);
    }
    frames_.clear();
}

void DrawingSurface::updateOutline(const QRect& frame) {
    QRegion outline;
    for (const QRect& edge : edgesOf(frame)) {
        outline += edge;
    }
    update(outline);
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
    if (frames_.empty()) {
        return;
    }
    // Edge by edge, each cut to the exposed rectangle and filled: a few pixels where a
    // crosshair strip crosses an outline, where stroking the whole outline under a clip of
    // several rectangles would walk it span by span.
    std::optional<QPainter> painter;
    for (const QRect& exposed : event->region()) {
        for (const QRect& frame : frames_) {
            for (const QRect& edge : edgesOf(frame)) {
                const QRect part = edge.intersected(exposed);
                if (part.isEmpty()) {
                    continue;
                }
                if (!painter) {
                    painter.emplace(this);
                }
                painter->fillRect(part, colour_);
            }
        }
    }
}

} // namespace quillmark
