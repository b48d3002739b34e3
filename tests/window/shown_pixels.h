// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the picture area must show at the window's pixel ratio, device pixel by device pixel:
// the picture by nearest neighbour, the calibration frame, the crosshair through the pointed
// device pixel and nothing of it outside the area, and the readout of the exact position.

#include "actions.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace quillmark::test {

inline constexpr QRgb kPurple = 0xFFC000C0;
inline constexpr QRgb kBlue = 0xFF0000FF;

// Every pixel differs from its neighbours, from blue and from the crosshair's purple. Its
// right and bottom edges fall halfway between device pixels at 1.25 and 2.25.
inline QImage pattern() {
    QImage picture(702, 450, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y, QColor(x * 7 % 251, y * 5 % 241, 60 + (x + y) % 90));
        }
    }
    return picture;
}

// The window's ratio; a widget's own is rounded to 1/65536.
inline qreal ratioOf(const Form1& form) {
    return form.windowHandle()->devicePixelRatio();
}

// A line one logical pixel wide is drawn this many device pixels across.
inline int lineWidth(const Form1& form) {
    return std::max(1, int(std::lround(ratioOf(form))));
}

// The picture area in the window's device pixels: Qt puts each edge of a widget on the
// nearest edge of device pixels, a half going up.
inline QRect pictureArea(const Form1& form) {
    const qreal ratio = ratioOf(form);
    const QRect logical(form.controls().Image1->mapTo(&form, QPoint(0, 0)),
                        form.controls().Image1->size());
    const auto first = [ratio](int at) { return int(std::floor(at * ratio + 0.5)); };
    return QRect(QPoint(first(logical.left()), first(logical.top())),
                 QPoint(first(logical.right() + 1) - 1, first(logical.bottom() + 1) - 1));
}

// A device pixel of the picture area, counted from its top-left device pixel.
inline QPoint onArea(const Form1& form, QPoint offset) {
    return pictureArea(form).topLeft() + offset;
}

// The picture point of a device pixel's top-left corner, in single-precision twips.
inline PicturePoint twipsAt(const Form1& form, QPoint device) {
    const QPointF logical = QPointF(device) / ratioOf(form) -
                            QPointF(form.controls().Image1->mapTo(&form, QPoint(0, 0)));
    return {float(logical.x() * 15), float(logical.y() * 15)};
}

// What the picture area must show: the picture, the frame's outline in front of it but
// where it is gone, and the crosshair in front of both. All in the window's device pixels.
struct Expected {
    QRect frame;      // the outline's outer edge; none when null
    QRegion gone;     // device pixels where the frame must no longer show
    QPoint crosshair; // the pointed device pixel; no crosshair when null
    // Frame pixels that may show the picture or the frame: where a crosshair line passed.
    bool frameMayBeGone = false;
    // The picture's rows from this one on are still decoding: the background shows there.
    int rowsIn = std::numeric_limits<int>::max();
};

// The device pixels of the picture area that show something else than expected, the
// first few of them named; empty when the window shows exactly that.
// The window's image in device pixels: its own, or the one the screen shows.
using Shot = std::function<QImage(const Form1&)>;

inline QString mismatch(const Form1& form, const Expected& expected,
                        const Shot& shot = shownWindow) {
    const QImage shown = shot(form).convertToFormat(QImage::Format_RGB32);
    const QImage& picture = form.controls().Image1->picture();
    const QRect area = pictureArea(form);
    const QPoint origin = form.controls().Image1->mapTo(&form, QPoint(0, 0));
    const qreal ratio = ratioOf(form);
    const int width = lineWidth(form);
    const QRegion outline =
        expected.frame.isNull()
            ? QRegion()
            : QRegion(expected.frame) -
                  QRegion(expected.frame.adjusted(width, width, -width, -width));
    const QRegion blue = outline - expected.gone;
    const QPoint c = expected.crosshair;
    const QRgb background = form.palette().color(QPalette::Window).rgb();
    QStringList wrong;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool onCrosshair = !c.isNull() && ((x >= c.x() && x < c.x() + width) ||
                                                     (y >= c.y() && y < c.y() + width));
            // Nearest neighbour: the picture pixel under the device pixel's centre. A device
            // pixel Qt gives the area whose centre lies on its far edge shows the last one.
            const QPoint under(
                std::min(int(std::floor((x + 0.5) / ratio - origin.x())), picture.width() - 1),
                std::min(int(std::floor((y + 0.5) / ratio - origin.y())), picture.height() - 1));
            const QRgb want = onCrosshair                    ? kPurple
                              : blue.contains({x, y})        ? kBlue
                              : under.y() >= expected.rowsIn ? background
                                                             : picture.pixel(under) | 0xFF000000;
            const bool either = expected.frameMayBeGone && !onCrosshair && blue.contains({x, y});
            if (line[x] != want && !(either && line[x] == (picture.pixel(under) | 0xFF000000)) &&
                count++ < 6) {
                wrong << QString("(%1, %2) shows %3, not %4")
                             .arg(x)
                             .arg(y)
                             .arg(line[x], 8, 16, QLatin1Char('0'))
                             .arg(want, 8, 16, QLatin1Char('0'));
            }
        }
    }
    // Nothing of the crosshair sticks out of the picture area.
    if (!c.isNull()) {
        const QRect around = area.adjusted(-1, -1, 1, 1);
        for (int y = around.top(); y <= around.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            for (int x = around.left(); x <= around.right(); ++x) {
                if (!area.contains(x, y) && line[x] == kPurple && count++ < 6) {
                    wrong << QString("(%1, %2) outside the picture area shows the crosshair")
                                 .arg(x)
                                 .arg(y);
                }
            }
        }
    }
    return count == 0 ? QString()
                      : QString("%1 device pixels wrong: %2").arg(count).arg(wrong.join("; "));
}

// What the window shows once its paints have come, which the pacing of paints to the
// screen's refresh may hold a moment.
inline QString settledMismatch(const Form1& form, const Expected& expected,
                               const Shot& shot = shownWindow) {
    QString last;
    if (QTest::qWaitFor([&] { return (last = mismatch(form, expected, shot)).isEmpty(); }, 1000)) {
        return {};
    }
    return last;
}

// The outline through two pressed device pixels: both on it, its edges running right and
// down from them one line width across.
inline QRect frameThrough(const Form1& form, QPoint a, QPoint b) {
    const int last = lineWidth(form) - 1;
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) + last, std::max(a.y(), b.y()) + last));
}

inline std::string readout(const Form1& form, PicturePoint point, Axis axis) {
    // The input only views the separator, so the text must outlive it.
    const std::string separator = QLocale().decimalPoint().toStdString();
    const AxisKinds kinds{
        form.controls().ChkLogx->isChecked() ? AxisKind::Logarithmic : AxisKind::Linear,
        form.controls().ChkLogy->isChecked() ? AxisKind::Logarithmic : AxisKind::Linear};
    const MoveInput input{point, kinds, form.controls().Image1->area(), separator};
    for (const Effect& effect : movePointer(form.state(), input)) {
        if (const auto* set = std::get_if<SetReadout>(&effect); set && set->axis == axis) {
            return set->text;
        }
    }
    return "(none)";
}

inline std::unique_ptr<Form1> formWithPicture() {
    auto form = shownForm();
    if (form) {
        form->controls().Image1->setPicture(pattern());
    }
    return form;
}

} // namespace quillmark::test
