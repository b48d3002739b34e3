// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Image1: shows the picture one picture pixel to a logical pixel and reports presses and
// moves in picture twips, to the fraction of a logical pixel the screen resolves.

#include "geometry.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace quillmark {

class DeviceGrid;
class WindowPointer;

class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget* parent, QRect emptyGeometry);

    // The area takes the picture's size; the picture is kept once, as the image itself.
    // A picture still being decoded shows its first rowsIn rows, the window's background
    // below them; its decoder goes on writing the rest, which is never read before
    // showRowsIn() says it is in.
    void setPicture(QImage picture);
    void setPicture(QImage picture, int rowsIn);
    void showRowsIn(int rowsIn);
    const QImage& picture() const { return picture_; }
    int rowsIn() const { return rowsIn_; }

    // Left, top, width and height in window twips, as the core reads them at each event.
    PictureArea area() const;

signals:
    void pressed(quillmark::PicturePoint point);
    void moved(quillmark::PicturePoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Which picture column and row each device column and row of the window shows, for one
    // ratio and one place of the picture in the window.
    struct DeviceIndex {
        qreal ratio = 0;
        QPoint origin;            // the picture's top-left in the window, in logical pixels
        QRect devicePixels;       // the window's device pixels the picture touches
        std::vector<int> columns; // one for each device column of devicePixels
        std::vector<int> rows;    // one for each device row of devicePixels
    };

    const DeviceIndex& deviceIndex(const DeviceGrid& grid);
    // The picture columns and rows of the device pixels given, which lie within the index's.
    static const int* columnsOf(const DeviceIndex& index, const QRect& devicePixels);
    static const int* rowsOf(const DeviceIndex& index, const QRect& devicePixels);
    // The window's device pixels given, which lie within the picture's, as they show it.
    QImage stripOnDevicePixels(const QRect& devicePixels, const DeviceGrid& grid);
    // The picture pixels given, unscaled, in the screen's format.
    QImage stripOfPicture(const QRect& picturePixels);
    static void toScreen(const QImage& source, const int* columns, int width, const int* rows,
                         int height, QPoint shift, quint32* out, qsizetype outPixelsPerLine);

    WindowPointer* pointer_;
    QImage picture_;
    DeviceIndex index_;
    int rowsIn_ = 0;
    std::vector<quint32> strip_;
};

} // namespace quillmark
