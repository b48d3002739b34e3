// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window at the screen's pixel ratio it runs at (run at 1, 1.1, 1.25, 1.5, 1.75, 2 and
// 2.25): the pointer's position to the device pixel, also on the first move after a click on
// a control, the picture one picture pixel to a logical pixel by nearest neighbour, the
// crosshair through the pointed device pixel from edge to edge of the picture area with no
// trail, the calibration frame through the pressed device pixels, and gone where the window
// is shown again. The pointer goes in at device pixels, as the window system reports it, and
// every device pixel of the picture area is read from the window's own image.

#include "shown_pixels.h"

#include <QCheckBox>
#include <QExposeEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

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
    void everyHeldFormat();
    void positionsToTheDevicePixel();
    void frameGoneWhereShownAgain();
    void firstMoveAfterAClick();
    void rowsStillDecodingShowTheBackground();
};

void ScalePixelsTest::crosshairLeavesNoTrail() {
    struct Case {
        const char* name;
        // The i-th move's device pixel, counted from the picture area's top-left one.
        std::function<QPoint(int)> at;
    };
    const Case cases[] = {
        {"fast moves all over the picture",
         [](int i) { return QPoint(3 + (i * 277) % 690, 3 + (i * 163) % 440); }},
        {"a device pixel at a time to the right and down",
         [](int i) { return QPoint(100 + i, 60 + i); }},
        {"back and forth over a few device pixels",
         [](int i) { return QPoint(200 + (i * 3) % 7, 150 + (i * 5) % 6); }},
        {"along the picture's edges",
         [](int i) { return i % 2 == 0 ? QPoint(0, (i * 13) % 450) : QPoint((i * 11) % 702, 0); }},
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

// The picture shows the same in each form the loader holds it in: those converted pixel by
// pixel for the screen, those drawn as they are, and those converted through QImage.
void ScalePixelsTest::everyHeldFormat() {
    struct Case {
        const char* name;
        QImage::Format format;
    };
    const Case cases[] = {
        {"colour, 3 bytes a pixel", QImage::Format_RGB888},
        {"grey, 1 byte a pixel", QImage::Format_Grayscale8},
        {"the screen's own format", QImage::Format_RGB32},
        {"with an alpha channel, every pixel opaque", QImage::Format_RGBA8888},
        {"a palette of colours", QImage::Format_Indexed8},
        {"black and white", QImage::Format_Mono},
    };
    QStringList failures;
    for (const Case& c : cases) {
        auto form = shownForm();
        QVERIFY(form);
        form->controls().Image1->setPicture(pattern().convertToFormat(c.format));
        QString wrong = settledMismatch(*form, {});
        if (!wrong.isEmpty()) {
            failures << QString("%1, shown: %2").arg(c.name, wrong);
        }
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        QPoint last;
        for (int i = 0; i < 60; ++i) {
            last = onArea(*form, QPoint(3 + (i * 277) % 690, 3 + (i * 163) % 490));
            moveTo(*form, last);
            if (i % 5 == 0) {
                QCoreApplication::processEvents();
            }
        }
        wrong = settledMismatch(*form, {{}, {}, last});
        if (!wrong.isEmpty()) {
            failures << QString("%1, after the crosshair's moves: %2").arg(c.name, wrong);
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
        {"at even device pixels", {40, 20}, {640, 430}, {300, 200}},
        {"the second corner above and left of the first", {613, 419}, {27, 33}, {3, 1}},
        {"the pointer on the frame's edge", {101, 99}, {457, 333}, {457, 200}},
        {"the pointer at the picture's last device pixel", {11, 7}, {690, 420}, {701, 449}},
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
        // Qt paints the part again from edge to edge of device pixels, each edge rounded.
        const auto edge = [ratio](int at) { return int(std::floor(at * ratio + 0.5)); };
        const QRect device(QPoint(edge(logical.left()), edge(logical.top())),
                           QPoint(edge(logical.right() + 1) - 1, edge(logical.bottom() + 1) - 1));
        const QString wrong =
            settledMismatch(*form, {frameThrough(*form, first, second), QRegion(device), {}});
        if (!wrong.isEmpty()) {
            failures << QString("%1: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

// The pointer leaves a button or a check box it clicked for the picture in one move: Qt
// tells the control it was left and the picture it was entered within that move. The move,
// or the press the pointer makes there, is taken at its exact position all the same.
void ScalePixelsTest::firstMoveAfterAClick() {
    enum class Then { Move, Press };
    struct Case {
        const char* name;
        QWidget* (*control)(const Form1&); // clicked at its centre
        Then then;
        bool answersModal; // the click opens a dialog or, after an export, a message box
    };
    const Case cases[] = {
        {"Collect Data", [](const Form1& f) -> QWidget* { return f.controls().cmdCollect; },
         Then::Move, false},
        {"log x", [](const Form1& f) -> QWidget* { return f.controls().ChkLogx; }, Then::Move,
         false},
        {"log y", [](const Form1& f) -> QWidget* { return f.controls().ChkLogy; }, Then::Move,
         false},
        {"Export to Excel, its message answered",
         [](const Form1& f) -> QWidget* { return f.controls().cmdExport; }, Then::Move, true},
        {"Import Curve, its dialog cancelled",
         [](const Form1& f) -> QWidget* { return f.controls().cmdImport; }, Then::Move, true},
        {"Margines, then the first corner",
         [](const Form1& f) -> QWidget* { return f.controls().cmdMargine; }, Then::Press, false},
    };
    // Pointed at from the button, away from every whole logical pixel at 1.5 and 1.25.
    const QPoint pointed(457, 230);
    QStringList failures;
    for (const Case& c : cases) {
        auto form = formWithPicture();
        QVERIFY(form);
        form->controls().txtY[0]->setText("1");
        form->controls().txtY[1]->setText("100");
        const QPoint first = onArea(*form, {200, 50});
        const QPoint second = onArea(*form, {590, 304});
        calibrateAt(*form, first, second);
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        moveTo(*form, onArea(*form, {100, 100}));
        QWidget* const clicked = c.control(*form);
        const QPoint button =
            (QPointF(clicked->mapTo(form.get(), clicked->rect().center())) * ratioOf(*form))
                .toPoint();
        if (c.answersModal) {
            answerNextModal([](QWidget* modal) {
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            });
        }
        moveTo(*form, button);
        pressAt(*form, button);
        if (!untilIdle(*form)) {
            failures << QString("%1: the window did not take input again").arg(c.name);
            continue;
        }
        const QPoint at = onArea(*form, pointed);
        const PicturePoint twips = twipsAt(*form, at);
        if (c.then == Then::Press) {
            pressAt(*form, at);
            const DigitizerState& state = form->state();
            if (state.cornerX[0] != twips.x || state.cornerY[0] != twips.y) {
                failures << QString("%1: the corner is at %2, %3, not %4, %5")
                                .arg(c.name)
                                .arg(double(state.cornerX[0]), 0, 'g', 10)
                                .arg(double(state.cornerY[0]), 0, 'g', 10)
                                .arg(double(twips.x), 0, 'g', 10)
                                .arg(double(twips.y), 0, 'g', 10);
            }
            continue;
        }
        moveTo(*form, at);
        const auto text = [](const QLabel* label) { return label->text().toStdString(); };
        if (text(form->controls().lblx) != readout(*form, twips, Axis::X) ||
            text(form->controls().lbly) != readout(*form, twips, Axis::Y)) {
            failures << QString("%1: the readout shows %2 / %3, not %4 / %5")
                            .arg(c.name, form->controls().lblx->text(),
                                 form->controls().lbly->text(),
                                 QString::fromStdString(readout(*form, twips, Axis::X)),
                                 QString::fromStdString(readout(*form, twips, Axis::Y)));
        }
        const QString wrong =
            settledMismatch(*form, {frameThrough(*form, first, second), {}, at, true});
        if (!wrong.isEmpty()) {
            failures << QString("%1, the crosshair: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

// A picture whose lower rows are still decoding: each device pixel shows the picture where
// its centre lies in a row that is in and the background below, the crosshair over both, and
// the rows that come in take their place.
void ScalePixelsTest::rowsStillDecodingShowTheBackground() {
    auto form = shownForm();
    QVERIFY(form);
    form->controls().Image1->setPicture(pattern(), 123);
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    QString wrong = settledMismatch(*form, {{}, {}, {}, false, 123});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QPoint below = onArea(*form, {300, int(200 * ratioOf(*form))});
    moveTo(*form, below);
    wrong = settledMismatch(*form, {{}, {}, below, false, 123});
    QVERIFY2(wrong.isEmpty(), qPrintable("pointer below the rows in: " + wrong));
    form->controls().Image1->showRowsIn(301);
    wrong = settledMismatch(*form, {{}, {}, below, false, 301});
    QVERIFY2(wrong.isEmpty(), qPrintable("more rows in: " + wrong));
    form->controls().Image1->showRowsIn(500);
    wrong = settledMismatch(*form, {{}, {}, below, false});
    QVERIFY2(wrong.isEmpty(), qPrintable("all rows in: " + wrong));
}

QTEST_MAIN(ScalePixelsTest)
#include "scale_pixels_test.moc"
