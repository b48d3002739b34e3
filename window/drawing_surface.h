// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The drawing surface of the client area: the calibration frame, drawn once in front of the
// picture and not kept.

#include "effects.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace quillmark {

class DrawingSurface : public QWidget {
    Q_OBJECT
public:
    // Covers the whole client area and follows its size; lets every press through.
    explicit DrawingSurface(QWidget* clientArea);

    // Paints the frame into the window's image at once, through the device pixels of its two
    // corners. Nothing remembers it: whatever later paints a part of the window shows the
    // picture there, without the frame, and so does the window shown again where it was
    // covered, unmapped or minimised.
    void drawFrame(const DrawFrame& frame);
    // Paints the whole surface again, so no frame drawn before is left on it.
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintShownAgain(const QEvent& event);

    // The device pixels of the frame drawFrame() was given, until the surface's next paint.
    std::optional<QRect> unpainted_;
    QColor colour_;
    // The window the surface is shown in, watched for the parts shown again.
    QPointer<QWindow> shownIn_;
    // Some of a frame may still be in the window's image.
    bool frameMayShow_ = false;
    bool unexposed_ = false;
};

} // namespace quillmark
