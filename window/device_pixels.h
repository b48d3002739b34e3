// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The window's device pixels as one widget sees them, at any pixel ratio of the screen.

#include "geometry.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRegion>

class QPainter;
class QWidget;

namespace quillmark {

// Where a widget's logical pixels fall among the device pixels of its window's image.
//
// At a fractional ratio (1.25, 1.75) a logical pixel covers one or two device pixels, and
// Qt rounds a logical rectangle to device pixels one way to paint it and another way to
// hand it to the screen. What the window draws is therefore placed on device pixels here,
// and every rectangle asked to be painted again covers those device pixels with room over.
class DeviceGrid {
public:
    explicit DeviceGrid(const QWidget& widget);

    qreal ratio() const { return ratio_; }
    // How many device pixels across a line of one logical pixel is drawn: the same for
    // every line wherever it lies, so that the crosshair keeps its width as it moves.
    int lineWidth() const { return lineWidth_; }

    // The window's device pixel that holds a point of the widget, in logical pixels.
    QPoint pixelOf(QPointF logical) const;
    // The same for a window point of the core, in the widget's own twips.
    QPoint pixelOf(WindowPoint point) const;
    // The device pixels' edge Qt shows an edge of a widget at, for a point of the widget in
    // its own twips: the edge nearest the point, a half going up.
    QPoint edgeOf(WindowPoint point) const;
    // The window's device pixels that a rectangle of the widget touches.
    QRect pixelsUnder(const QRect& logical) const;
    // The window's device pixels a paint of the region given covers, as Qt rounds them: the
    // painter's own clip where it has one. Asked before paintInDevicePixels().
    QRegion pixelsPainted(const QPainter& painter, const QRegion& logical) const;
    // The widget's logical rectangle that, painted again, covers the device pixels given.
    QRect coverOf(const QRect& devicePixels) const;
    // Whether the device pixels given fill the logical rectangle with nothing left over.
    bool fills(const QRect& logical, const QRect& devicePixels) const;

    // Turns the painter of this widget to the window's device pixels: afterwards the point
    // (x, y) is the window's device pixel (x, y), wherever the widget lies.
    void paintInDevicePixels(QPainter& painter) const;

private:
    qreal ratio_ = 1;
    int lineWidth_ = 1;
    QPoint inWindow_; // the widget's origin in the window, in logical pixels
};

} // namespace quillmark
