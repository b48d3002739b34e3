// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A one-pixel level or upright line control: shown, hidden and moved at run time, never
// taking the pointer.

#include "geometry.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace quillmark {

class LineShape : public QWidget {
    Q_OBJECT
public:
    // colour invalid: the window-text colour of the palette.
    explicit LineShape(QWidget* parent, QColor colour = {});

    // End points in window twips; the widget shrinks to the pixels the line covers, so that
    // moving it repaints only the strip it leaves and the strip it enters. The line is drawn
    // on the window's device pixels that hold its end points; the ends share an x or a y.
    // It is placed again when its window goes to another screen, at that screen's ratio.
    void setEnds(WindowPoint from, WindowPoint to);
    WindowPoint from() const { return from_; }
    WindowPoint to() const { return to_; }
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QColor colour_;
    WindowPoint from_;
    WindowPoint to_;
    // The line's device pixels in the window's image.
    QRect devicePixels_;
    // The window watched for a move to a screen of another pixel ratio.
    QPointer<QWindow> shownIn_;
};

} // namespace quillmark
