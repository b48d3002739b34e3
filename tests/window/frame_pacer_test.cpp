// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window's paints while the pointer moves during capture: a move after a pause shows at
// once, moves that follow closer than one screen refresh wait for it and then show the last
// of them, and the controls themselves change at every move. The pacer goes by a clock the
// test steps, so that what a move meets does not hang on the speed of the machine.

#include "frame_pacer.h"
#include "line_shape.h"
#include "picture_box.h"
#include "window_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <chrono>
#include <optional>
#include <vector>

using namespace quillmark;
using namespace quillmark::test;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

// Time passes only when the test says so, and the wake-up comes only when the test lets it.
class SteppedClock : public PacerClock {
public:
    using PacerClock::PacerClock;
    nanoseconds now() const override { return now_; }
    void startWake(milliseconds after) override { wakeAt_ = now_ + after; }
    void stopWake() override { wakeAt_.reset(); }
    bool waking() const override { return wakeAt_.has_value(); }

    void advance(nanoseconds by) { now_ += by; }
    std::optional<nanoseconds> wakeAt() const { return wakeAt_; }
    // Steps to the wake-up and lets it come.
    void wakeUp() {
        now_ = *wakeAt_;
        wakeAt_.reset();
        emit wake();
    }

private:
    nanoseconds now_{0};
    std::optional<nanoseconds> wakeAt_;
};

} // namespace

class FramePacerTest : public QObject {
    Q_OBJECT
private slots:
    void movesShownOneRefreshApart();
};

void FramePacerTest::movesShownOneRefreshApart() {
    auto form = shownForm();
    QVERIFY(form);
    // The window's own pacer gives way to one on the stepped clock before the pointer moves.
    delete form->findChild<FramePacer*>();
    auto* clock = new SteppedClock(form.get());
    new FramePacer(form.get(), form->controls().Image1, clock);
    QImage picture(250, 200, QImage::Format_RGB888);
    picture.fill(Qt::white);
    form->controls().Image1->setPicture(picture);
    calibrate(*form);
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    QCoreApplication::processEvents();
    PaintCount readout(form->controls().lblx);
    const auto refresh = nanoseconds(qint64(1e9 / form->screen()->refreshRate()));

    struct Step {
        const char* name;
        std::optional<QPoint> moveTo; // none: the held paint's wake-up comes
        nanoseconds pause;            // before the move
        bool shownAtOnce;
    };
    const Step steps[] = {
        {"the first move, after a pause", QPoint(50, 40), 5 * refresh, true},
        {"a move right after it", QPoint(60, 45), {}, false},
        {"another within the refresh", QPoint(70, 50), refresh / 2, false},
        {"the refresh comes", std::nullopt, {}, true},
        {"a move after a pause", QPoint(80, 55), 5 * refresh, true},
        {"a move right after that", QPoint(90, 60), {}, false},
        {"the next refresh comes", std::nullopt, {}, true},
    };
    std::vector<QPoint> heldMoves;
    nanoseconds lastPaint{0};
    for (const Step& c : steps) {
        qInfo("%s", c.name);
        const int before = readout.paints;
        if (c.moveTo) {
            clock->advance(c.pause);
            move(*form, onPicture(*form, *c.moveTo));
            QCoreApplication::processEvents();
            // The controls change at once, whether or not their pixels wait.
            QCOMPARE_EQ(form->controls().Line3->geometry().left(), 280 + c.moveTo->x());
            QCOMPARE_EQ(form->controls().Line4->geometry().top(), 8 + c.moveTo->y());
        } else {
            // The held paint is due one refresh after the last, less what a paint takes
            // (nothing on this clock) and a millisecond for a late wake-up, to the
            // millisecond below.
            QVERIFY2(clock->wakeAt().has_value(), c.name);
            QVERIFY2(*clock->wakeAt() <= lastPaint + refresh - milliseconds(1), c.name);
            QVERIFY2(*clock->wakeAt() > lastPaint + refresh - milliseconds(2), c.name);
            clock->wakeUp();
            QCoreApplication::processEvents();
        }
        const bool painted = readout.paints > before;
        QCOMPARE_EQ(painted, c.shownAtOnce);
        QCOMPARE_EQ(clock->waking(), !c.shownAtOnce);
        if (c.moveTo) {
            heldMoves.push_back(*c.moveTo);
        }
        if (!painted) {
            continue;
        }
        lastPaint = clock->now();
        // The screen shows the last move's crosshair, and none of those the moves before it
        // left behind.
        const QColor purple(192, 0, 192);
        const QPoint last = onPicture(*form, heldMoves.back());
        QCOMPARE_EQ(shownAt(*form, {last.x(), last.y() + 30}), purple);
        QCOMPARE_EQ(shownAt(*form, {last.x() + 30, last.y()}), purple);
        for (const QPoint& held : heldMoves) {
            const QPoint earlier = onPicture(*form, held);
            if (earlier != last) {
                QCOMPARE_EQ(shownAt(*form, {earlier.x(), last.y() + 30}), QColor(Qt::white));
                QCOMPARE_EQ(shownAt(*form, {last.x() + 30, earlier.y()}), QColor(Qt::white));
            }
        }
        heldMoves = {heldMoves.back()};
    }
}

QTEST_MAIN(FramePacerTest)
#include "frame_pacer_test.moc"
