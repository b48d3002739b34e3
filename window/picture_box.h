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

private:
    QImage screenStrip(const QRect& device, const DeviceGrid& grid);
    QImage screenStrip(const QRect& part);
    static void sample(const QImage& source, const std::vector<int>& columns,
                       const std::vector<int>& rows, QPoint shift, quint32* out);
    void convertPart(const QRect& part, quint32* out, qsizetype outPixelsPerLine) const;

    QImage picture_;
    int rowsIn_ = 0;
    std::vector<quint32> strip_;
};

} // namespace quillmark
