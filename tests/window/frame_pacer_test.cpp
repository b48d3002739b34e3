// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window's paints while the pointer moves during capture: a move after a pause shows at
// once, moves that follow closer than one screen refresh wait for it and then show the last
// of them, and the controls themselves change at every move.

#include "line_shape.h"
#include "picture_box.h"
#include "window_test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

class FramePacerTest : public QObject {
    Q_OBJECT
private slots:
    void movesShownOneRefreshApart();
};

void FramePacerTest::movesShownOneRefreshApart() {
    auto form = shownForm();
    QVERIFY(form);
    QImage picture(250, 200, QImage::Format_RGB888);
    picture.fill(Qt::white);
    form->Image1->setPicture(picture);
    calibrate(*form);
    QTest::mouseClick(form->cmdCollect, Qt::LeftButton);
    PaintCount readout(form->lblx);
    const qint64 refreshMs = qint64(1000 / form->screen()->refreshRate());

    struct Step {
        const char* name;
        QPoint picturePixel;
        int pauseMs;
        bool shownAtOnce;
    };
    const Step steps[] = {
        {"the first move", {50, 40}, 5 * int(refreshMs), true},
        {"a move right after it", {60, 45}, 0, false},
        {"and another", {70, 50}, 0, false},
        {"a move after a pause", {80, 55}, 5 * int(refreshMs), true},
        {"a move right after that", {90, 60}, 0, false},
    };
    QElapsedTimer sincePaint;
    sincePaint.start();
    for (const Step& c : steps) {
        qInfo("%s", c.name);
        if (c.pauseMs > 0) {
            QTest::qWait(c.pauseMs);
        }
        const int before = readout.paints;
        move(*form, onPicture(*form, c.picturePixel));
        QCoreApplication::processEvents();
        // The controls change at once, whether or not their pixels wait.
        QCOMPARE_EQ(form->Line3->geometry().left(), 280 + c.picturePixel.x());
        QCOMPARE_EQ(form->Line4->geometry().top(), 8 + c.picturePixel.y());
        const bool painted = readout.paints > before;
        if (c.shownAtOnce) {
            QVERIFY2(painted, c.name);
        } else if (sincePaint.elapsed() < refreshMs / 2) {
            // Only a move that really came within the refresh must wait; a slow machine may
            // take longer than that between two moves.
            QVERIFY2(!painted, c.name);
        }
        if (painted) {
            sincePaint.start();
        }
    }

    // Within a refresh or so the screen shows the last move's crosshair, and none of the
    // crosshairs the moves before it left behind.
    const int heldPaints = readout.paints;
    QTRY_VERIFY_WITH_TIMEOUT(readout.paints > heldPaints, int(10 * refreshMs));
    const QColor purple(192, 0, 192);
    const QPoint last = onPicture(*form, {90, 60});
    QCOMPARE_EQ(shownAt(*form, {last.x(), last.y() + 30}), purple);
    QCOMPARE_EQ(shownAt(*form, {last.x() + 30, last.y()}), purple);
    for (const Step& c : steps) {
        const QPoint earlier = onPicture(*form, c.picturePixel);
        if (earlier != last) {
            QCOMPARE_EQ(shownAt(*form, {earlier.x(), last.y() + 30}), QColor(Qt::white));
            QCOMPARE_EQ(shownAt(*form, {last.x() + 30, earlier.y()}), QColor(Qt::white));
        }
    }
}

QTEST_MAIN(FramePacerTest)
#include "frame_pacer_test.moc"
