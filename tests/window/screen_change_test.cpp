// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window moved to a screen of another pixel ratio and back, on an X display of two
// screens (run by two_screens.sh, which starts such a display): before and after the
// pointer moves, the picture by nearest neighbour at the new ratio, the crosshair through
// the pointed device pixel with no trail, the readout of the exact position, the panel's
// rules where the layout puts them, and the whole window at the new ratio. The window is
// moved and the pointer driven through the X server (xdotool), and what the window shows is
// read back from it.

#include "line_shape.h"
#include "shown_pixels.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

#include <cmath>

using namespace quillmark;
using namespace quillmark::test;

namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute("xdotool", arguments) == 0;
}

// The window's top-left corner in the X server's pixels, as the server has it.
QPoint nativeOrigin(const Form1& form) {
    QProcess query;
    query.start("xdotool", {"getwindowgeometry", "--shell", QString::number(form.winId())});
    if (!query.waitForFinished(5000)) {
        return {};
    }
    QPoint origin;
    for (const QByteArray& line : query.readAllStandardOutput().split('\n')) {
        if (line.startsWith("X=")) {
            origin.setX(line.mid(2).toInt());
        } else if (line.startsWith("Y=")) {
            origin.setY(line.mid(2).toInt());
        }
    }
    return origin;
}

// What the X server shows of the window, in its pixels.
QImage onScreen(const Form1& form) {
    return form.screen()->grabWindow(form.winId()).toImage();
}

// The pointer at a device pixel of the window, through the X server.
bool pointAt(const Form1& form, QPoint device) {
    const QPoint at = nativeOrigin(form) + device;
    return xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

// Where a rule of the panel must lie in the window's device pixels: across, on the device
// pixels that hold it; along, from edge to edge as Qt shows a widget there.
QRect ruleAt(qreal ratio, QPoint from, QPoint to) {
    const auto edge = [ratio](int at) { return int(std::floor(at * ratio + 0.5)); };
    const int width = std::max(1, int(std::lround(ratio)));
    if (from.y() == to.y()) {
        return QRect(QPoint(edge(from.x()), int(std::floor(from.y() * ratio))),
                     QPoint(edge(to.x()) - 1, int(std::floor(from.y() * ratio)) + width - 1));
    }
    return QRect(QPoint(int(std::floor(from.x() * ratio)), edge(from.y())),
                 QPoint(int(std::floor(from.x() * ratio)) + width - 1, edge(to.y()) - 1));
}

// A rule that does not show in full, or shows beyond its ends.
QString ruleMismatch(const QImage& shown, const char* name, QRect rule, QRgb colour) {
    const bool level = rule.height() < rule.width();
    const QPoint before =
        level ? QPoint(rule.left() - 1, rule.top()) : QPoint(rule.left(), rule.top() - 1);
    const QPoint after =
        level ? QPoint(rule.right() + 1, rule.top()) : QPoint(rule.left(), rule.bottom() + 1);
    for (int y = rule.top(); y <= rule.bottom(); ++y) {
        for (int x = rule.left(); x <= rule.right(); ++x) {
            if (shown.pixel(x, y) != colour) {
                return QString("%1: (%2, %3) shows %4, not the rule")
                    .arg(name)
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 8, 16);
            }
        }
    }
    for (const QPoint p : {before, after}) {
        if (shown.pixel(p) == colour) {
            return QString("%1: the rule goes on to (%2, %3)").arg(name).arg(p.x()).arg(p.y());
        }
    }
    return {};
}

} // namespace

class ScreenChangeTest : public QObject {
    Q_OBJECT
private slots:
    void toAnotherScreenAndBack();
};

void ScreenChangeTest::toAnotherScreenAndBack() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE_EQ(screens.size(), 2);
    QVERIFY2(screens[0]->devicePixelRatio() != screens[1]->devicePixelRatio(),
             "the two screens have one ratio");
    auto form = formWithPicture();
    QVERIFY(form);
    QVERIFY(xdotool({"windowmove", QString::number(form->winId()), "40", "30"}));
    QVERIFY(QTest::qWaitFor([&] { return form->screen() == screens[0]; }, 5000));
    form->controls().txtY[0]->setText("1");
    form->controls().txtY[1]->setText("100");
    QTest::mouseClick(form->controls().cmdMargine, Qt::LeftButton);
    press(*form, onPicture(*form, {20, 20}));
    press(*form, onPicture(*form, {620, 400}));
    // Until the window is painted again, the frame through the pressed device pixels.
    const auto device = [&](QPoint client) {
        const QPointF at = QPointF(form->clientArea()->mapTo(form.get(), client)) * ratioOf(*form);
        return QPoint(int(std::floor(at.x())), int(std::floor(at.y())));
    };
    QRect frame = frameThrough(*form, device(onPicture(*form, {20, 20})),
                               device(onPicture(*form, {620, 400})));
    QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
    const QSize size = form->size();

    struct Case {
        const char* name;
        int screen;
        QPoint pointed; // device pixels from the picture area's top-left
    };
    const Case cases[] = {
        {"on the first screen", 0, {333, 211}},
        {"to the second screen", 1, {457, 230}},
        {"back to the first", 0, {101, 377}},
    };
    QStringList failures;
    PicturePoint last{};
    for (const Case& c : cases) {
        QScreen* const screen = screens[c.screen];
        if (form->screen() != screen) {
            const QPoint to = screen->geometry().topLeft() + QPoint(40, 30);
            QVERIFY(xdotool({"windowmove", QString::number(form->winId()), QString::number(to.x()),
                             QString::number(to.y())}));
            if (!QTest::qWaitFor([&] { return form->screen() == screen; }, 5000)) {
                failures << QString("%1: the window did not reach the screen").arg(c.name);
                continue;
            }
            frame = QRect(); // the window is painted again at the new ratio
            // The crosshair where the pointer last was, at the new ratio.
            const QPointF logical =
                QPointF(last.x, last.y) / 15 +
                QPointF(form->controls().Image1->mapTo(form.get(), QPoint(0, 0)));
            const QPoint crosshair(int(std::floor(logical.x() * ratioOf(*form))),
                                   int(std::floor(logical.y() * ratioOf(*form))));
            const QString wrong = settledMismatch(*form, {{}, {}, crosshair}, onScreen);
            if (!wrong.isEmpty()) {
                failures << QString("%1, before the pointer moves: %2").arg(c.name, wrong);
            }
        }
        const qreal ratio = ratioOf(*form);
        if (form->size() != size) {
            failures << QString("%1: the window is %2 x %3, not %4 x %5")
                            .arg(c.name)
                            .arg(form->width())
                            .arg(form->height())
                            .arg(size.width())
                            .arg(size.height());
        }
        const QImage shown = onScreen(*form);
        const QSize native(int(std::lround(size.width() * ratio)),
                           int(std::lround(size.height() * ratio)));
        if (shown.size() != native) {
            failures << QString("%1: the screen shows %2 x %3 of the window, not %4 x %5")
                            .arg(c.name)
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(native.width())
                            .arg(native.height());
        }
        const QRgb text = form->controls().Line1->colour().rgb();
        for (const QString& wrong :
             {ruleMismatch(shown, "Line1", ruleAt(ratio, {40, 120}, {272, 120}), text),
              ruleMismatch(shown, "Line2", ruleAt(ratio, {80, 104}, {80, 184}), text)}) {
            if (!wrong.isEmpty()) {
                failures << QString("%1: %2").arg(c.name, wrong);
            }
        }

        const QPoint at = onArea(*form, c.pointed);
        QVERIFY(pointAt(*form, at));
        last = twipsAt(*form, at);
        const std::string x = readout(*form, last, Axis::X);
        const std::string y = readout(*form, last, Axis::Y);
        if (!QTest::qWaitFor(
                [&] {
                    return form->controls().lblx->text().toStdString() == x &&
                           form->controls().lbly->text().toStdString() == y;
                },
                2000)) {
            failures << QString("%1: the readout shows %2 / %3, not %4 / %5")
                            .arg(c.name, form->controls().lblx->text(),
                                 form->controls().lbly->text(), QString::fromStdString(x),
                                 QString::fromStdString(y));
        }
        const QString wrong = settledMismatch(*form, {frame, {}, at, true}, onScreen);
        if (!wrong.isEmpty()) {
            failures << QString("%1, the pointer moved: %2").arg(c.name, wrong);
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
}

QTEST_MAIN(ScreenChangeTest)
#include "screen_change_test.moc"
