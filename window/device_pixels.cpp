// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "device_pixels.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quillmark {
namespace {

// A position that comes from twips is off its device pixel's edge by a rounding error of
// single precision at most; one 64th of a device pixel is far more than that and far less
// than any position the pointer can take.
constexpr double kEdgeSlack = 1.0 / 64;

// The window's own ratio: a widget's is kept in steps of 1/65536, which puts a position of
// 1.1 or 4/3 device pixels to the logical one off its device pixel far into the window.
qreal ratioOf(const QWidget& widget) {
    if (const QWindow* window = widget.window()->windowHandle()) {
        return window->devicePixelRatio();
    }
    return qApp->devicePixelRatio();
}

bool whole(qreal ratio) {
    return ratio == std::floor(ratio);
}

} // namespace

DeviceGrid::DeviceGrid(const QWidget& widget)
    : ratio_(ratioOf(widget)), lineWidth_(std::max(1, static_cast<int>(std::lround(ratio_)))),
      inWindow_(widget.mapTo(widget.window(), QPoint(0, 0))) {}

QPoint DeviceGrid::pixelOf(QPointF logical) const {
    const auto pixel = [this](double at, int origin) {
        return static_cast<int>(std::floor((at + origin) * ratio_ + kEdgeSlack));
    };
    return {pixel(logical.x(), inWindow_.x()), pixel(logical.y(), inWindow_.y())};
}

QPoint DeviceGrid::pixelOf(WindowPoint point) const {
    return pixelOf(QPointF(double(point.x) / kTwipsPerPixel, double(point.y) / kTwipsPerPixel));
}

QPoint DeviceGrid::edgeOf(WindowPoint point) const {
    // Qt maps the rectangle a widget paints in to device pixels with each edge rounded to the
    // nearest; a line that ends on a widget's edge ends where that widget does.
    const auto edge = [this](double at, int origin) {
        return static_cast<int>(std::floor((at + origin) * ratio_ + 0.5));
    };
    return {edge(double(point.x) / kTwipsPerPixel, inWindow_.x()),
            edge(double(point.y) / kTwipsPerPixel, inWindow_.y())};
}

QRect DeviceGrid::pixelsUnder(const QRect& logical) const {
    const QRect inWindow = logical.translated(inWindow_);
    const auto first = [this](int at) { return static_cast<int>(std::floor(at * ratio_)); };
    const auto end = [this](int at) { return static_cast<int>(std::ceil(at * ratio_)); };
    return QRect(QPoint(first(inWindow.left()), first(inWindow.top())),
                 QPoint(end(inWindow.right() + 1) - 1, end(inWindow.bottom() + 1) - 1));
}

QRegion DeviceGrid::pixelsPainted(const QPainter& painter, const QRegion& logical) const {
    const QRegion clip = painter.paintEngine()->systemClip();
    if (clip.isEmpty()) {
        QRegion pixels;
        for (const QRect& rect : logical) {
            pixels += pixelsUnder(rect);
        }
        return pixels;
    }
    // The clip is in the painted device's pixels; a grab of the widget alone starts
    // elsewhere than the window's image.
    const QPointF start = painter.deviceTransform().map(QPointF(0, 0));
    const QPointF inWindow = QPointF(inWindow_) * ratio_;
    return clip.translated((inWindow - start).toPoint());
}

QRect DeviceGrid::coverOf(const QRect& devicePixels) const {
    // At a fractional ratio Qt hands the screen a rectangle of rounded position and rounded
    // size, which can fall one device pixel short of what it painted: one logical pixel
    // more on each side makes up for it.
    const int room = whole(ratio_) ? 0 : 1;
    const int left = static_cast<int>(std::floor(devicePixels.left() / ratio_)) - room;
    const int top = static_cast<int>(std::floor(devicePixels.top() / ratio_)) - room;
    const int right = static_cast<int>(std::ceil((devicePixels.right() + 1) / ratio_)) + room;
    const int bottom = static_cast<int>(std::ceil((devicePixels.bottom() + 1) / ratio_)) + room;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(-inWindow_);
}

bool DeviceGrid::fills(const QRect& logical, const QRect& devicePixels) const {
    const QRect inWindow = logical.translated(inWindow_);
    return inWindow.left() * ratio_ == devicePixels.left() &&
           inWindow.top() * ratio_ == devicePixels.top() &&
           (inWindow.right() + 1) * ratio_ == devicePixels.right() + 1 &&
           (inWindow.bottom() + 1) * ratio_ == devicePixels.bottom() + 1;
}

void DeviceGrid::paintInDevicePixels(QPainter& painter) const {
    // The painter takes the widget's logical pixels to the device's, the widget's place in
    // the window and the ratio included; undoing both leaves the device's own pixels, and a
    // fill or an image placed there lands on whole device pixels instead of being scaled.
    painter.setWorldTransform(
        QTransform::fromTranslate(-inWindow_.x() * ratio_, -inWindow_.y() * ratio_) *
        QTransform::fromScale(1 / ratio_, 1 / ratio_));
}

} // namespace quillmark
