// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// A whole digitizing run with real mouse and key events, checked against worked examples:
// Image1 at its start geometry (Left 4200, Top 120, 12375 x 10335 twips), corners pressed
// at picture pixels (20, 20) and (220, 140), that is twips (300, 300) and (3300, 2100),
// so spanX is 3000 and spanY 1800; ranges x 0 to 10 and y 0 to 100, both linear.

#include "line_shape.h"
#include "picture_box.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

namespace {

void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

void collectWithRanges(Form1& form) {
    type(form.controls().txtX[0], "0");
    type(form.controls().txtX[1], "10");
    type(form.controls().txtY[0], "0");
    type(form.controls().txtY[1], "100");
    QTest::mouseClick(form.controls().cmdCollect, Qt::LeftButton);
}

struct Crosshair {
    WindowPoint line3From, line3To, line4From, line4To;
};

// The frame of the worked example, pixels (300, 28) to (500, 148), as the window shows it:
// for each corner, 1 where it is blue and 0 where it is not.
QString frameCornersShown(const Form1& form) {
    const QImage shown = shownWindow(form);
    QString blue;
    for (const QPoint corner :
         {QPoint(300, 28), QPoint(500, 28), QPoint(300, 148), QPoint(500, 148)}) {
        blue += shownAt(shown, form, corner) == QColor(0, 0, 255) ? '1' : '0';
    }
    return blue;
}

const QString kWholeFrame = "1111";
const QString kNoFrame = "0000";

void compareCrosshair(const Form1& form, const Crosshair& expected) {
    QVERIFY(form.controls().Line3->isVisible());
    QVERIFY(form.controls().Line4->isVisible());
    QCOMPARE(form.controls().Line3->from(), expected.line3From);
    QCOMPARE(form.controls().Line3->to(), expected.line3To);
    QCOMPARE(form.controls().Line4->from(), expected.line4From);
    QCOMPARE(form.controls().Line4->to(), expected.line4To);
}

// Records what the picture area is asked to paint.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* watched) { watched->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

} // namespace

class WorkflowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void wholeRun();
    void pressBeforeCalibrationGivesAHint();
    void pressOnTheSecondGuideMarksTheCorner();
    void userDecimalSeparator();
    void moveRepaintsOnlyTheStrips();
    void pictureOnePixelPerLogicalPixel();
};

void WorkflowTest::wholeRun() {
    auto form = shownForm();
    QVERIFY(form);

    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    QVERIFY(form->controls().lblMsg1[0]->isVisible());
    QVERIFY(!form->controls().lblMsg1[1]->isVisible());

    press(*form, onPicture(*form, {20, 20}));
    QVERIFY(!form->controls().lblMsg1[0]->isVisible());
    QVERIFY(form->controls().lblMsg1[1]->isVisible());
    QCOMPARE(frameCornersShown(*form), kNoFrame);

    press(*form, onPicture(*form, {220, 140}));
    QVERIFY(!form->controls().lblMsg1[0]->isVisible());
    QVERIFY(!form->controls().lblMsg1[1]->isVisible());
    QCOMPARE(form->state().spanX, 3000.0f);
    QCOMPARE(form->state().spanY, 1800.0);
    // The frame between window twips (4500, 420) and (7500, 2220): pixels (300, 28), (500, 148).
    QCOMPARE(frameCornersShown(*form), kWholeFrame);
    QVERIFY(shownAt(*form, {299, 28}) != QColor(0, 0, 255));
    QVERIFY(shownAt(*form, {501, 148}) != QColor(0, 0, 255));

    collectWithRanges(*form);
    QVERIFY(form->state().collecting);
    QVERIFY(!form->controls().Line3->isVisible()); // only a move shows the crosshair

    struct MoveCase {
        const char* name;
        QPoint picturePixel;
        QString x, y;
        Crosshair crosshair;
    };
    const MoveCase moves[] = {
        {"inside the frame",
         {120, 65},
         "5",
         "62.5",
         {{6000, 120}, {6000, 10455}, {4200, 1095}, {16575, 1095}}},
        {"at the first corner",
         {20, 20},
         "0",
         "100",
         {{4500, 120}, {4500, 10455}, {4200, 420}, {16575, 420}}},
        {"left of and below the frame",
         {10, 200},
         "-0.5",
         "-50",
         {{4350, 120}, {4350, 10455}, {4200, 3120}, {16575, 3120}}},
        {"a quarter across, halfway down",
         {70, 80},
         "2.5",
         "50",
         {{5250, 120}, {5250, 10455}, {4200, 1320}, {16575, 1320}}},
    };
    for (const MoveCase& c : moves) {
        move(*form, onPicture(*form, c.picturePixel));
        QCOMPARE_EQ(form->controls().lblx->text(), c.x);
        QCOMPARE_EQ(form->controls().lbly->text(), c.y);
        compareCrosshair(*form, c.crosshair);
        // The lines are the pixels the end points name.
        QCOMPARE_EQ(form->controls().Line3->geometry(), QRect(280 + c.picturePixel.x(), 8, 1, 689));
        QCOMPARE_EQ(form->controls().Line4->geometry(), QRect(280, 8 + c.picturePixel.y(), 825, 1));
    }

    struct PressCase {
        const char* name;
        QPoint picturePixel;
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        QString x, y;
    };
    // Each press lands on the crosshair that the move before it put through the pointer.
    const PressCase presses[] = {
        {"left button", {120, 65}, Qt::LeftButton, {}, "5", "62.5"},
        {"right button with Shift", {70, 20}, Qt::RightButton, Qt::ShiftModifier, "2.5", "100"},
        {"middle button with Ctrl", {220, 140}, Qt::MiddleButton, Qt::ControlModifier, "10", "0"},
    };
    for (const PressCase& c : presses) {
        move(*form, onPicture(*form, c.picturePixel));
        press(*form, onPicture(*form, c.picturePixel), c.button, c.keys);
        QCOMPARE_EQ(form->controls().txtX[2]->text(), c.x);
        QCOMPARE_EQ(form->controls().txtY[2]->text(), c.y);
        QCOMPARE_EQ(form->controls().txtX[2]->cursorPosition(), 0); // leading digits in view
    }
    QCOMPARE(form->state().pointCount, 3);
    // A double-click is two presses, each one point.
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                       inWindow(*form, onPicture(*form, {220, 140})));
    QCOMPARE(form->state().pointCount, 5);
    QCOMPARE(capturedPoints(form->state()),
             (std::vector<CapturedPoint>{{5, 62.5}, {2.5, 100}, {10, 0}, {10, 0}, {10, 0}}));
    // The last presses stand where the crosshair runs through the corner (500, 148): the
    // lines lie in front of the frame at three of its corners, and the fourth shows the
    // frame every press draws again.
    QCOMPARE(frameCornersShown(*form), QString("1000"));

    // A logarithmic x axis with the minimum 0 cannot map: the press stores nothing, the
    // value boxes keep the last point and the status line says why.
    QTest::mouseClick(form->controls().ChkLogx, Qt::LeftButton);
    QVERIFY(form->controls().ChkLogx->isChecked());
    press(*form, onPicture(*form, {120, 65}));
    QCOMPARE(form->state().pointCount, 5);
    QCOMPARE(form->controls().txtX[2]->text(), QString("10"));
    QVERIFY(!form->statusBar()->currentMessage().isEmpty());
    QTest::mouseClick(form->controls().ChkLogx, Qt::LeftButton);
    press(*form, onPicture(*form, {120, 65}));
    QCOMPARE(form->state().pointCount, 6);
    QCOMPARE(form->statusBar()->currentMessage(), QString());

    // Margines ends capture and wipes the frame; the crosshair and readout stay put.
    move(*form, onPicture(*form, {70, 80}));
    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    QTRY_COMPARE(frameCornersShown(*form), kNoFrame);
    move(*form, onPicture(*form, {300, 300}));
    compareCrosshair(*form, {{5250, 120}, {5250, 10455}, {4200, 1320}, {16575, 1320}});
    QCOMPARE(form->controls().lblx->text(), QString("2.5"));
    QCOMPARE(form->controls().lbly->text(), QString("50"));
    QCOMPARE(form->state().pointCount, 6);
}

void WorkflowTest::pressBeforeCalibrationGivesAHint() {
    auto form = shownForm();
    QVERIFY(form);
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    press(*form, onPicture(*form, {120, 65}));
    QCOMPARE(form->state().pointCount, 0);
    QCOMPARE(form->controls().txtX[2]->text(), QString());
    QCOMPARE(form->controls().txtY[2]->text(), QString());
    QVERIFY(!form->statusBar()->currentMessage().isEmpty());
    // The move still places the crosshair; the readout shows nothing it cannot compute.
    move(*form, onPicture(*form, {120, 65}));
    compareCrosshair(*form, {{6000, 120}, {6000, 10455}, {4200, 1095}, {16575, 1095}});
    QVERIFY(!form->controls().lblx->text().contains("inf") &&
            !form->controls().lblx->text().contains("nan"));
}

void WorkflowTest::pressOnTheSecondGuideMarksTheCorner() {
    auto form = shownForm();
    QVERIFY(form);
    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    press(*form, onPicture(*form, {20, 20}));
    QVERIFY(form->controls().lblMsg1[1]->isVisible());
    const QPoint onGuide = form->controls().lblMsg1[1]->geometry().center();
    press(*form, onGuide);
    QCOMPARE(form->state().cornerCount, 2);
    const QPoint inPicture = onGuide - form->controls().Image1->pos();
    QCOMPARE(form->state().cornerX[1], float(inPicture.x() * 15));
    QCOMPARE(form->state().cornerY[1], float(inPicture.y() * 15));
    QVERIFY(!form->controls().lblMsg1[1]->isVisible());
}

void WorkflowTest::userDecimalSeparator() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto form = shownForm();
    QVERIFY(form);
    calibrate(*form);
    collectWithRanges(*form);
    move(*form, onPicture(*form, {120, 65}));
    QCOMPARE(form->controls().lbly->text(), QString("62,5"));
    press(*form, onPicture(*form, {120, 65}));
    QCOMPARE(form->controls().txtY[2]->text(), QString("62,5"));
    // A failed export puts the points on the clipboard as the value boxes show them.
    QGuiApplication::clipboard()->clear();
    answerNextModal(
        [](QWidget* modal) { QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection); });
    QTest::mouseClick(form->controls().cmdExport, Qt::LeftButton);
    QVERIFY(untilIdle(*form));
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("x\ty\n%1\t62,5\n").arg(form->controls().txtX[2]->text()));
}

void WorkflowTest::moveRepaintsOnlyTheStrips() {
    auto form = shownForm();
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    form->controls().Image1->setPicture(picture);
    calibrate(*form);
    collectWithRanges(*form);
    move(*form, onPicture(*form, {120, 65}));
    QTRY_VERIFY(form->controls().Line3->isVisible());
    QTest::qWait(50);

    PaintSpy spy(form->controls().Image1);
    move(*form, onPicture(*form, {130, 70}));
    QTRY_VERIFY(!spy.painted.isEmpty());
    QTest::qWait(50);
    const QRegion strips = QRegion(120, 0, 1, 400) + QRegion(130, 0, 1, 400) +
                           QRegion(0, 65, 600, 1) + QRegion(0, 70, 600, 1);
    QVERIFY2((spy.painted - strips).isEmpty(),
             qPrintable(QString("painted %1 rectangles, bounding %2x%3")
                            .arg(spy.painted.rectCount())
                            .arg(spy.painted.boundingRect().width())
                            .arg(spy.painted.boundingRect().height())));
}

// One picture pixel to one logical pixel, and presses in logical pixels, whatever the
// screen's pixel ratio (this test also runs with QT_SCALE_FACTOR=2).
void WorkflowTest::pictureOnePixelPerLogicalPixel() {
    auto form = shownForm();
    QVERIFY(form);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixelColor(7, 5, QColor(200, 30, 60));
    picture.setPixelColor(39, 29, Qt::green);
    // The formats a picture is held in: as drawn, colour at 3 bytes, grey at 1.
    struct Held {
        const char* name;
        QImage::Format format;
    };
    for (const Held& c :
         {Held{"RGB32", QImage::Format_RGB32}, Held{"RGB888", QImage::Format_RGB888},
          Held{"Grayscale8", QImage::Format_Grayscale8}}) {
        qInfo("held as %s", c.name);
        const QImage held = picture.convertToFormat(c.format);
        form->controls().Image1->setPicture(held);
        QCOMPARE(form->controls().Image1->size(), QSize(40, 30));

        const QImage shown = form->controls().Image1->grab().toImage();
        const qreal ratio = form->devicePixelRatioF();
        QCOMPARE(shown.size(), (QSizeF(40, 30) * ratio).toSize());
        for (int dy = 0; dy < int(ratio); ++dy) {
            for (int dx = 0; dx < int(ratio); ++dx) {
                QCOMPARE(shown.pixelColor(int(7 * ratio) + dx, int(5 * ratio) + dy),
                         held.pixelColor(7, 5));
                QCOMPARE(shown.pixelColor(int(39 * ratio) + dx, int(29 * ratio) + dy),
                         held.pixelColor(39, 29));
            }
        }
        QCOMPARE(shown.pixelColor(int(8 * ratio), int(5 * ratio)), QColor(Qt::white));

        // And what the window itself shows, where the picture is painted straight into the
        // window's image rather than through a painter.
        form->controls().Image1->repaint();
        const QPoint at = form->controls().Image1->mapTo(form.get(), QPoint(0, 0));
        const QImage window = form->screen()->grabWindow(form->winId()).toImage();
        for (const QPoint pixel : {QPoint(7, 5), QPoint(39, 29), QPoint(8, 5)}) {
            const QPoint shownAt = ((at + pixel) * ratio);
            QCOMPARE(window.pixelColor(shownAt), held.pixelColor(pixel));
        }
    }

    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    press(*form, onPicture(*form, {7, 5}));
    QCOMPARE(form->state().cornerX[0], 105.0f);
    QCOMPARE(form->state().cornerY[0], 75.0f);
}

QTEST_MAIN(WorkflowTest)
#include "workflow_test.moc"
