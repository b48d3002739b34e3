// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The painted-move floor: the least a Qt 6 widget does for the change a pointer move makes on
// the window during capture, at any pixel ratio of the screen. One widget shows the picture
// one picture pixel to a logical pixel by nearest neighbour, a crosshair of two lines through
// the pointed device pixel, and the pointer's x and y in two labels. Its picture is converted
// to the screen's pixels once, so that each paint is a plain copy, and a move asks for
// the old and the new lines' pixels alone, with the room Qt needs at a fractional ratio to
// hand all of them to the screen.

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

class PaintFloor : public QWidget {
public:
    // shown: the part of the window, in logical pixels, where the picture's top-left part
    // shows.
    PaintFloor(QImage picture, QRect shown) : picture_(std::move(picture)), shown_(shown) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        readoutX_ = new QLabel(this);
        readoutX_->setGeometry(56, 320, 97, 17);
        readoutY_ = new QLabel(this);
        readoutY_->setGeometry(56, 344, 97, 17);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF at = event->position();
        readoutX_->setText(QString::number(at.x() - shown_.left(), 'g', 6));
        readoutY_->setText(QString::number(at.y() - shown_.top(), 'g', 6));
        const QPoint pixel(int(std::floor(at.x() * ratio())), int(std::floor(at.y() * ratio())));
        const int width = std::max(1, int(std::lround(ratio())));
        const QRect area = deviceArea();
        const QRect upright = QRect(pixel.x(), area.top(), width, area.height()) & area;
        const QRect level = QRect(area.left(), pixel.y(), area.width(), width) & area;
        for (const QRect& line : {upright_, level_, upright, level}) {
            if (!line.isEmpty()) {
                update(coverOf(line));
            }
        }
        upright_ = upright;
        level_ = level;
    }

    void paintEvent(QPaintEvent*) override {
        const qreal r = ratio();
        const QRect area = deviceArea();
        if (screenPicture_.isNull() || screenRatio_ != r) {
            toScreen(area.size());
        }
        QPainter painter(this);
        painter.setWorldTransform(QTransform::fromScale(1 / r, 1 / r));
        // Each rectangle of the device pixels Qt paints, under a clip of its own: under a clip
        // of several rectangles the raster engine fills span by span on other threads.
        const QRegion clip = painter.paintEngine()->systemClip();
        const QRect whole(0, 0, int(std::ceil(width() * r)), int(std::ceil(height() * r)));
        for (const QRect& device : clip.isEmpty() ? QRegion(whole) : clip) {
            painter.setClipRect(device, Qt::ReplaceClip);
            const QRect onPicture = device & area;
            for (const QRect& beside : QRegion(device) - area) {
                painter.fillRect(beside, palette().window());
            }
            if (!onPicture.isEmpty()) {
                painter.drawImage(onPicture.topLeft(), screenPicture_,
                                  onPicture.translated(-area.topLeft()));
            }
            for (const QRect& line : {upright_, level_}) {
                if (line.intersects(device)) {
                    painter.fillRect(line & device, QColor(0xC0, 0x00, 0xC0));
                }
            }
        }
    }

private:
    qreal ratio() const {
        return windowHandle() != nullptr ? windowHandle()->devicePixelRatio() : 1;
    }

    // The device pixels whose centres lie in the shown part.
    QRect deviceArea() const {
        const qreal r = ratio();
        const auto first = [r](int at) { return int(std::ceil(at * r - 0.5)); };
        return QRect(QPoint(first(shown_.left()), first(shown_.top())),
                     QPoint(first(shown_.right() + 1) - 1, first(shown_.bottom() + 1) - 1));
    }

    // The logical rectangle that, painted again, reaches the screen over the device pixels
    // given: at a fractional ratio Qt hands the screen a rectangle of rounded position and
    // size, one logical pixel more on each side makes up for it.
    QRect coverOf(const QRect& device) const {
        const qreal r = ratio();
        const int room = r == std::floor(r) ? 0 : 1;
        return QRect(QPoint(int(std::floor(device.left() / r)) - room,
                            int(std::floor(device.top() / r)) - room),
                     QPoint(int(std::ceil((device.right() + 1) / r)) + room - 1,
                            int(std::ceil((device.bottom() + 1) / r)) + room - 1));
    }

    // Once per ratio: each device pixel shows the picture pixel under its centre.
    void toScreen(QSize size) {
        const qreal r = ratio();
        const QRect area = deviceArea();
        const QImage source = picture_.convertToFormat(QImage::Format_RGB32);
        screenPicture_ = QImage(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            const int row = std::clamp(int(std::floor((area.top() + y + 0.5) / r)) - shown_.top(),
                                       0, source.height() - 1);
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(row));
            auto* out = reinterpret_cast<QRgb*>(screenPicture_.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int column =
                    std::clamp(int(std::floor((area.left() + x + 0.5) / r)) - shown_.left(), 0,
                               source.width() - 1);
                out[x] = in[column];
            }
        }
        screenRatio_ = r;
    }

    QImage picture_;
    QRect shown_;
    QImage screenPicture_;
    qreal screenRatio_ = 0;
    QLabel* readoutX_ = nullptr;
    QLabel* readoutY_ = nullptr;
    QRect upright_;
    QRect level_;
};
