// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The drawing surface of the client area: the calibration frame in front of the picture.

#include "effects.h"

#include <QRect>
#include <QWidget>

#include <vector>

namespace quillmark {

class DrawingSurface : public QWidget {
    Q_OBJECT
public:
    // Covers the whole client area and follows its size; lets every press through.
    explicit DrawingSurface(QWidget* clientArea);

    void drawFrame(const DrawFrame& frame);
    void clear();

    // Each frame drawn since the last clear, in logical pixels: the opposite corners as the
    // rectangle's top-left and bottom-right pixels.
    const std::vector<QRect>& frames() const { return frames_; }
    QColor frameColour() const { return colour_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateOutline(const QRect& frame);

    std::vector<QRect> frames_;
    QColor colour_;
};

} // namespace quillmark
