// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The calibration frame as the window shows it: drawn once, in front of the picture, by the
// press that completes or follows a calibration, and gone wherever that part of the window
// is painted again for any other reason. Pixels are read from what the window hands to the
// screen. Image1 stands at client pixel (280, 8); the frame of most cases runs from client
// pixel (300, 28) to (540, 148).

#include "drawing_surface.h"
#include "generated_pictures.h"
#include "picture_box.h"
#include "window_test_support.h"

#include <QExposeEvent>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const QColor kPureBlue(0, 0, 255);
const QColor kPurple(192, 0, 192);
// Where the crosshair crosses no frame of these tests.
const QPoint kAway(950, 490);

// A picture whose every pixel differs from its neighbours, from blue and from the crosshair's
// purple; `second` gives another picture that differs from the first at every pixel.
QImage pattern(bool second = false) {
    QImage picture(700, 500, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y,
                                  second ? QColor(y * 3 % 239, x * 11 % 233, 150 + (x * y) % 60)
                                         : QColor(x * 7 % 251, y * 5 % 241, 60 + (x + y) % 90));
        }
    }
    return picture;
}

QRegion outlineOf(QRect frame) {
    return QRegion(frame) - QRegion(frame.adjusted(1, 1, -1, -1));
}

// Where the window shows something else than the frame `frame` over the picture, with the
// picture instead of the frame at the pixels of `gone`: the outline's pixels and those just
// inside and just outside it are read. Empty when the window shows exactly that.
QString frameMismatch(const Form1& form, QRect frame, const QRegion& gone = {}) {
    const QImage shown = shownWindow(form);
    const QImage& picture = form.controls().Image1->picture();
    const QPoint origin = form.controls().Image1->pos();
    const qreal ratio = form.devicePixelRatio();
    const QRegion outline = outlineOf(frame);
    const QRegion around =
        outlineOf(frame.adjusted(-1, -1, 1, 1)) + outlineOf(frame.adjusted(1, 1, -1, -1));
    QStringList wrong;
    for (const QRegion& part : {outline, around}) {
        for (const QRect& rect : part) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QPoint at(x, y);
                    const bool blue = outline.contains(at) && !gone.contains(at);
                    const QColor expected = blue ? kPureBlue : picture.pixelColor(at - origin);
                    const QPoint device = form.clientArea()->mapTo(&form, at) * ratio;
                    // Every device pixel the logical pixel covers.
                    for (int dy = 0; dy < int(ratio); ++dy) {
                        for (int dx = 0; dx < int(ratio); ++dx) {
                            const QColor got = shown.pixelColor(device + QPoint(dx, dy));
                            if (got != expected && wrong.size() < 8) {
                                wrong << QString("(%1, %2) shows %3, not %4")
                                             .arg(x)
                                             .arg(y)
                                             .arg(got.name(), expected.name());
                            }
                        }
                    }
                }
            }
        }
    }
    return wrong.join("; ");
}

bool shownSoon(const Form1& form, QPoint clientPoint, std::function<QColor()> colour) {
    return QTest::qWaitFor([&] { return shownAt(form, clientPoint) == colour(); });
}

QColor pictureAt(const Form1& form, QPoint clientPoint) {
    return form.controls().Image1->picture().pixelColor(clientPoint -
                                                        form.controls().Image1->pos());
}

// The crosshair moved through the client points given, and shown at the last one.
bool moveCrosshair(Form1& form, std::initializer_list<QPoint> points) {
    for (const QPoint point : points) {
        move(form, point);
    }
    const QPoint last = *(points.end() - 1);
    return shownSoon(form, {last.x(), last.y() - 30}, [] { return kPurple; }) &&
           shownSoon(form, {last.x() - 30, last.y()}, [] { return kPurple; });
}

} // namespace

class CalibrationFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void goneWhereverPaintedAgain();
    void throughBothPressedCorners();

private:
    QTemporaryDir dir_;
};

void CalibrationFrameTest::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(write(dir_.filePath("second.bmp"), encoded(pattern(true), "bmp")));
    QVERIFY(write(dir_.filePath("notes.bmp"), QByteArray("x;y\n1;2\n")));
}

void CalibrationFrameTest::goneWhereverPaintedAgain() {
    const QRect frame(QPoint(300, 28), QPoint(540, 148));
    const QRegion whole = outlineOf(frame);
    const QPoint onGuide(850, 456); // lblMsg1(1) covers client pixels (800, 448) to (904, 464)
    const QRect guideFrame(QPoint(300, 28), onGuide);
    struct Case {
        const char* name;
        QPoint secondCorner;
        // What the user does once the frame is drawn and capture is on; false when what
        // it waits for never showed.
        std::function<bool(Form1&)> then;
        QRect frame;
        QRegion gone;
    };
    const Case cases[] = {
        {"the upright line leaves the top and bottom edges",
         {540, 148},
         [](Form1& form) {
             return moveCrosshair(form, {{420, 400}, {700, 400}});
         },
         frame,
         QRegion(420, 28, 1, 1) + QRegion(420, 148, 1, 1)},
        {"the level line leaves the left and right edges",
         {540, 148},
         [](Form1& form) {
             return moveCrosshair(form, {{700, 100}, {700, 400}});
         },
         frame,
         QRegion(300, 100, 1, 1) + QRegion(540, 100, 1, 1)},
        {"both lines leave two edges each",
         {540, 148},
         [](Form1& form) {
             return moveCrosshair(form, {{420, 100}, {700, 400}});
         },
         frame,
         QRegion(420, 28, 1, 1) + QRegion(420, 148, 1, 1) + QRegion(300, 100, 1, 1) +
             QRegion(540, 100, 1, 1)},
        {"a press during capture draws it whole again, at once",
         {540, 148},
         [](Form1& form) {
             if (!moveCrosshair(form, {{420, 100}, {700, 400}})) {
                 return false;
             }
             // Right after a move, whose paint may still wait for the screen's refresh.
             move(form, {690, 390});
             press(form, {700, 400});
             return true;
         },
         frame,
         {}},
        {"Margines clears it",
         {540, 148},
         [](Form1& form) {
             QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
             return shownSoon(form, {300, 28}, [&] { return pictureAt(form, {300, 28}); });
         },
         frame,
         whole},
        {"a new picture imported under it",
         {540, 148},
         [this](Form1& form) {
             importThroughDialog(form, dir_.filePath("second.bmp"));
             return QTest::qWaitFor([&] {
                        return QApplication::activeModalWidget() == nullptr &&
                               form.controls().Image1->picture().pixelColor(20, 20) ==
                                   pattern(true).pixelColor(20, 20);
                    }) &&
                    shownSoon(form, {300, 28}, [&] {
                        return pictureAt(form, {300, 28});
                    });
         },
         frame,
         whole},
        {"the guide label hidden over the second corner", onGuide,
         [&](Form1& form) {
             return shownSoon(form, onGuide, [&] { return pictureAt(form, onGuide); });
         },
         guideFrame, outlineOf(guideFrame) & QRegion(800, 448, 105, 17)},
        {"a press after the guide label went draws it whole",
         onGuide,
         [](Form1& form) {
             press(form, kAway);
             return true;
         },
         guideFrame,
         {}},
        {"a status-line text, painted away from it, leaves it whole",
         {540, 148},
         [this](Form1& form) {
             PaintCount statusLine(form.statusBar());
             importThroughDialog(form, dir_.filePath("notes.bmp"));
             return QTest::qWaitFor([&] {
                 return QApplication::activeModalWidget() == nullptr &&
                        form.statusBar()->currentMessage().contains("notes.bmp") &&
                        statusLine.paints > 0;
             });
         },
         frame,
         {}},
        {"the window uncovered, which shows the picture again there",
         {540, 148},
         [](Form1& form) {
             // What Qt hands the window when the windowing system reports it uncovered: a
             // paint event and an expose event naming the part; Qt alone would bring the
             // pixels back from the window's own image.
             QCoreApplication::processEvents();
             const QRegion uncovered(QRect(QPoint(0, 0), form.windowHandle()->size()));
             QPaintEvent paint(uncovered);
             QCoreApplication::sendEvent(form.windowHandle(), &paint);
             QExposeEvent expose(uncovered);
             QCoreApplication::sendEvent(form.windowHandle(), &expose);
             return shownSoon(form, {300, 28}, [&] { return pictureAt(form, {300, 28}); });
         },
         frame,
         whole},
        {"the window enlarged, which the toolkit paints whole",
         {540, 148},
         [](Form1& form) {
             form.resize(form.size() + QSize(40, 30));
             return shownSoon(form, {300, 28}, [&] { return pictureAt(form, {300, 28}); });
         },
         frame,
         whole},
    };
    for (const Case& c : cases) {
        qInfo("%s", c.name);
        auto form = shownForm();
        QVERIFY(form);
        form->controls().Image1->setPicture(pattern());
        // The crosshair stands away from the frame before the frame is drawn.
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        // (Qt drops a move to where the pointer already is: the case before may have left
        // it there.)
        QVERIFY(moveCrosshair(*form, {kAway - QPoint(10, 10), kAway}));
        QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
        press(*form, {300, 28});
        press(*form, c.secondCorner);
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        QVERIFY2(c.then(*form), c.name);
        const QString mismatch = frameMismatch(*form, c.frame, c.gone);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString(c.name) + ": " + mismatch));
    }
}

void CalibrationFrameTest::throughBothPressedCorners() {
    struct Case {
        const char* name;
        QPoint first, second;
    };
    const Case cases[] = {
        {"top-left, then bottom-right", {300, 28}, {540, 148}},
        {"bottom-right, then top-left", {540, 148}, {300, 28}},
        {"top-right, then bottom-left", {540, 28}, {300, 148}},
        {"bottom-left, then top-right", {300, 148}, {540, 28}},
    };
    auto form = shownForm();
    QVERIFY(form);
    form->controls().Image1->setPicture(pattern());
    for (const Case& c : cases) {
        qInfo("%s", c.name);
        // Margines wipes the frame of the case before.
        QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
        press(*form, c.first);
        press(*form, c.second);
        QCOMPARE_EQ(shownAt(*form, c.first), kPureBlue);
        QCOMPARE_EQ(shownAt(*form, c.second), kPureBlue);
        const QString mismatch = frameMismatch(*form, QRect(QPoint(300, 28), QPoint(540, 148)));
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString(c.name) + ": " + mismatch));
    }
}

QTEST_MAIN(CalibrationFrameTest)
#include "calibration_frame_test.moc"
