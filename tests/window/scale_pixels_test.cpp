// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window at the screen's pixel ratio it runs at (run at 1, 1.25, 1.5, 1.75 and 2): the
// pointer's position to the device pixel, the picture one picture pixel to a logical pixel
// by nearest neighbour, the crosshair through the pointed device pixel with no trail, the
// calibration frame through the pressed device pixels, and gone where the window is shown
// again. The pointer goes in at device pixels, as the window system reports it, and every
// device pixel of the picture area is read from the window's own image.

#include "actions.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QExposeEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QtTest>

#include <cmath>
#include <optional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

constexpr QRgb kPurple = 0xFFC000C0;
constexpr QRgb kBlue = 0xFF0000FF;

// Every pixel differs from its neighbours, from blue and from the crosshair's purple.
QImage pattern() {
    QImage picture(700, 500, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y, QColor(x * 7 % 251, y * 5 % 241, 60 + (x + y) % 90));
        }
    }
    return picture;
}

// The window's ratio; a widget's own is rounded to 1/65536.
qreal ratioOf(const Form1& form) {
    return form.windowHandle()->devicePixelRatio();
}

// A line one logical pixel wide is drawn this many device pixels across.
int lineWidth(const Form1& form) {
    return std::max(1, int(std::lround(ratioOf(form))));
}

// The picture area in the window's device pixels: those whose centres lie in it.
QRect pictureArea(const Form1& form) {
    const qreal ratio = ratioOf(form);
    const QRect logical(form.controls().Image1->mapTo(&form, QPoint(0, 0)),
                        form.controls().Image1->size());
    const auto first = [ratio](int at) { return int(std::ceil(at * ratio - 0.5)); };
    return QRect(QPoint(first(logical.left()), first(logical.top())),
                 QPoint(first(logical.right() + 1) - 1, first(logical.bottom() + 1) - 1));
}

// A device pixel of the picture area, counted from its top-left device pixel.
QPoint onArea(const Form1& form, QPoint offset) {
    return pictureArea(form).topLeft() + offset;
}

int timestamp = 0;

// The pointer at a device pixel of the window, as the window system hands it to Qt.
void pointer(Form1& form, QPoint device, QEvent::Type type, Qt::MouseButtons buttons = {},
             Qt::MouseButton button = Qt::NoButton) {
    QWindow* const window = form.windowHandle();
    const QPointF logical = QPointF(device) / ratioOf(form);
    // A second apart, so that no two presses make a double-click.
    timestamp += 1000;
    qt_handleMouseEvent(window, logical, window->mapToGlobal(logical), buttons, button, type, {},
                        timestamp);
}

void moveTo(Form1& form, QPoint device) {
    pointer(form, device, QEvent::MouseMove);
}

void pressAt(Form1& form, QPoint device) {
    pointer(form, device, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    pointer(form, device, QEvent::MouseButtonRelease, {}, Qt::LeftButton);
}

// The picture point of a device pixel's top-left corner, in single-precision twips.
PicturePoint twipsAt(const Form1& form, QPoint device) {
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
};

// The device pixels of the picture area that show something else than expected, the
// first few of them named; empty when the window shows exactly that.
QString mismatch(const Form1& form, const Expected& expected) {
    const QImage shown = shownWindow(form).convertToFormat(QImage::Format_RGB32);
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
    QStringList wrong;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const bool onCrosshair = !c.isNull() && ((x >= c.x() && x < c.x() + width) ||
                                                     (y >= c.y() && y < c.y() + width));
            // Nearest neighbour: the picture pixel under the device pixel's centre.
            const QPoint under(int(std::floor((x + 0.5) / ratio - origin.x())),
                               int(std::floor((y + 0.5) / ratio - origin.y())));
            const QRgb want = onCrosshair             ? kPurple
                              : blue.contains({x, y}) ? kBlue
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
    return count == 0 ? QString()
                      : QString("%1 device pixels wrong: %2").arg(count).arg(wrong.join("; "));
}

// What the window shows once its paints have come, which the pacing of paints to the
// screen's refresh may hold a moment.
QString settledMismatch(const Form1& form, const Expected& expected) {
    QString last;
    if (QTest::qWaitFor([&] { return (last = mismatch(form, expected)).isEmpty(); }, 1000)) {
        return {};
    }
    return last;
}

// The outline through two pressed device pixels: both on it, its edges running right and
// down from them one line width across.
QRect frameThrough(const Form1& form, QPoint a, QPoint b) {
    const int last = lineWidth(form) - 1;
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) + last, std::max(a.y(), b.y()) + last));
}

std::string readout(const Form1& form, PicturePoint point, Axis axis) {
    // The input only views the separator, so the text must outlive it.
    const std::string separator = QLocale().decimalPoint().toStdString();
    const MoveInput input{point, AxisKinds{}, form.controls().Image1->area(), separator};
    for (const Effect& effect : movePointer(form.state(), input)) {
        if (const auto* set = std::get_if<SetReadout>(&effect); set && set->axis == axis) {
            return set->text;
        }
    }
    return "(none)";
}

std::unique_ptr<Form1> formWithPicture() {
    auto form = shownForm();
    if (form) {
        form->controls().Image1->setPicture(pattern());
    }
    return form;
}

void calibrateAt(Form1& form, QPoint first, QPoint second) {
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    pressAt(form, first);
    pressAt(form, second);
}

} // namespace

class ScalePixelsTest : public QObject {
    Q_OBJECT
private slots:
    void crosshairLeavesNoTrail();
    void positionsToTheDevicePixel();
    void frameGoneWhereShownAgain();
};

void ScalePixelsTest::crosshairLeavesNoTrail() {
    struct Case {
        const char* name;
        // The i-th move's device pixel, counted from the picture area's top-left one.
        std::function<QPoint(int)> at;
    };
    const Case cases[] = {
        {"fast moves all over the picture",
         [](int i) { return QPoint(3 + (i * 277) % 690, 3 + (i * 163) % 490); }},
        {"a device pixel at a time to the right and down",
         [](int i) { return QPoint(100 + i, 60 + i); }},
        {"back and forth over a few device pixels",
         [](int i) { return QPoint(200 + (i * 3) % 7, 150 + (i * 5) % 6); }},
        {"along the picture's edges",
         [](int i) { return i % 2 == 0 ? QPoint(0, (i * 13) % 500) : QPoint((i * 11) % 700, 0); }},
    };
    auto form = formWithPicture();
    QVERIFY(form);
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    QStringList failures;
    for (const Case& c : cases) {
        QPoint last;
        for (int i = 0; i < 300; ++i) {
            last = onArea(*form, c.at(i));
            moveTo(*form, last);
            // Most moves come before the last one was painted, as from a fast mouse.
            if (i % 5 == 0) {
                QCoreApplication::processEvents();
            }
        }
        const QString wrong = settledMismatch(*form, {{}, {}, last});
        if (!wrong.isEmpty()) {
            failures << QString("%1: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

void ScalePixelsTest::positionsToTheDevicePixel() {
    struct Case {
        const char* name;
        QPoint first, second, pointer; // device pixels from the picture area's top-left
    };
    const Case cases[] = {
        {"corners and pointer at odd device pixels", {201, 305}, {593, 57}, {511, 403}},
        {"at even device pixels", {40, 20}, {640, 480}, {300, 200}},
        {"the second corner above and left of the first", {613, 419}, {27, 33}, {3, 1}},
        {"the pointer on the frame's edge", {101, 99}, {457, 333}, {457, 200}},
        {"the pointer at the picture's last device pixel", {11, 7}, {698, 498}, {699, 499}},
    };
    QStringList failures;
    for (const Case& c : cases) {
        auto form = formWithPicture();
        QVERIFY(form);
        const QPoint first = onArea(*form, c.first);
        const QPoint second = onArea(*form, c.second);
        const QPoint pointer = onArea(*form, c.pointer);
        calibrateAt(*form, first, second);
        const QRect frame = frameThrough(*form, first, second);
        QString wrong = settledMismatch(*form, {frame, {}, {}});
        if (!wrong.isEmpty()) {
            failures << QString("%1, the frame: %2").arg(c.name, wrong);
        }
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        moveTo(*form, pointer);
        const auto compare = [&](const char* what, auto got, auto want) {
            if (got != want) {
                failures << QString("%1: %2 is %3, not %4")
                                .arg(c.name, what, QString::number(double(got), 'g', 10),
                                     QString::number(double(want), 'g', 10));
            }
        };
        const DigitizerState& state = form->state();
        compare("first corner x", state.cornerX[0], twipsAt(*form, first).x);
        compare("first corner y", state.cornerY[0], twipsAt(*form, first).y);
        compare("second corner x", state.cornerX[1], twipsAt(*form, second).x);
        compare("second corner y", state.cornerY[1], twipsAt(*form, second).y);
        const PicturePoint at = twipsAt(*form, pointer);
        const auto text = [](const QLabel* label) { return label->text().toStdString(); };
        if (text(form->controls().lblx) != readout(*form, at, Axis::X) ||
            text(form->controls().lbly) != readout(*form, at, Axis::Y)) {
            failures << QString("%1: the readout shows %2 / %3, not %4 / %5")
                            .arg(c.name, form->controls().lblx->text(),
                                 form->controls().lbly->text(),
                                 QString::fromStdString(readout(*form, at, Axis::X)),
                                 QString::fromStdString(readout(*form, at, Axis::Y)));
        }
        // The crosshair's lines leave the frame where they were placed before.
        wrong = settledMismatch(*form, {frame, {}, pointer, true});
        if (!wrong.isEmpty()) {
            failures << QString("%1, the crosshair: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

// What Qt 6.4 hands the window on an X display when the windowing system shows parts of it
// again (with and without a window manager alike): for a part another window covered, a
// paint event and an expose event naming that part; for the window mapped again after
// being unmapped or minimised, an expose event, two paint events and an expose event, each
// for the whole window.
void ScalePixelsTest::frameGoneWhereShownAgain() {
    struct Case {
        const char* name;
        QRect shownAgain; // in the window's logical pixels, multiples of four
        int times;        // of the paint event
    };
    const Case cases[] = {
        {"a part of the frame covered, then uncovered", QRect(400, 0, 200, 100), 1},
        {"a part away from the frame uncovered", QRect(0, 400, 100, 100), 1},
        {"the window mapped again", QRect(), 2},
    };
    QStringList failures;
    for (const Case& c : cases) {
        auto form = formWithPicture();
        QVERIFY(form);
        const QPoint first = onArea(*form, {41, 31});
        const QPoint second = onArea(*form, {613, 419});
        calibrateAt(*form, first, second);
        QCoreApplication::processEvents();
        QWindow* const window = form->windowHandle();
        const QRect logical =
            c.shownAgain.isNull() ? QRect(QPoint(0, 0), window->size()) : c.shownAgain;
        QExposeEvent expose{QRegion(logical)};
        if (c.shownAgain.isNull()) {
            QCoreApplication::sendEvent(window, &expose);
        }
        for (int i = 0; i < c.times; ++i) {
            QPaintEvent paint{QRegion(logical)};
            QCoreApplication::sendEvent(window, &paint);
        }
        QCoreApplication::sendEvent(window, &expose);
        const qreal ratio = ratioOf(*form);
        const QRect device(int(logical.left() * ratio), int(logical.top() * ratio),
                           int(logical.width() * ratio), int(logical.height() * ratio));
        const QString wrong =
            settledMismatch(*form, {frameThrough(*form, first, second), QRegion(device), {}});
        if (!wrong.isEmpty()) {
            failures << QString("%1: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

QTEST_MAIN(ScalePixelsTest)
#include "scale_pixels_test.moc"
