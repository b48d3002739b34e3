// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window in a dark theme: text on every background the window fixes stays readable.

#include "twips.h"
#include "window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// The WCAG contrast ratio of two colours: 1 for the same colour, 21 for black on white.
double relativeLuminance(QColor colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a dark scheme gives: light text on dark windows and boxes, as Fusion's dark palettes
// and the desktop's dark themes do.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

// The colour painted farthest from the background inside the widget's text area: the core
// of the glyphs.
QColor strongestInk(const QImage& image, QRect area, QColor background) {
    QColor ink = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (contrast(pixel, background) > contrast(ink, background)) {
                ink = pixel;
            }
        }
    }
    return ink;
}

struct FixedBackgroundCase {
    const char* name;
    std::function<QWidget*(Form1&)> control;
    QColor background; // as the layout fixes it
};

const std::vector<FixedBackgroundCase>& fixedBackgrounds() {
    static const std::vector<FixedBackgroundCase> cases{
        {"lblx", [](Form1& f) -> QWidget* { return f.controls().lblx; },
         colourFromNumber(kLightYellow)},
        {"lbly", [](Form1& f) -> QWidget* { return f.controls().lbly; },
         colourFromNumber(kLightYellow)},
        {"lblMsg1(0)", [](Form1& f) -> QWidget* { return f.controls().lblMsg1[0]; },
         colourFromNumber(kLightRed)},
        {"lblMsg1(1)", [](Form1& f) -> QWidget* { return f.controls().lblMsg1[1]; },
         colourFromNumber(kLightRed)},
        {"txtX(2)", [](Form1& f) -> QWidget* { return f.controls().txtX[2]; },
         colourFromNumber(kLightGreen)},
        {"txtY(2)", [](Form1& f) -> QWidget* { return f.controls().txtY[2]; },
         colourFromNumber(kLightGreen)},
    };
    return cases;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fixedBackgroundsReadInADarkTheme_data();
    void fixedBackgroundsReadInADarkTheme();
};

void ThemeTest::initTestCase() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

// The theme is dark when the window opens, or turns dark while it is open.
void ThemeTest::fixedBackgroundsReadInADarkTheme_data() {
    QTest::addColumn<bool>("darkBeforeStart");
    QTest::newRow("dark from the start") << true;
    QTest::newRow("turned dark while open") << false;
}

void ThemeTest::fixedBackgroundsReadInADarkTheme() {
    QFETCH(bool, darkBeforeStart);
    QApplication::setPalette(darkBeforeStart ? darkPalette()
                                             : QApplication::style()->standardPalette());
    auto form = shownForm();
    QVERIFY(form);
    if (!darkBeforeStart) {
        QApplication::setPalette(darkPalette());
    }
    QTRY_COMPARE(form->clientArea()->palette().color(QPalette::Window), QColor(53, 53, 53));

    form->controls().lblx->setText("-12345.678");
    form->controls().lbly->setText("0.001");
    form->controls().txtX[2]->setText("987.654");
    form->controls().txtY[2]->setText("-3.25");
    for (QLabel* guide : form->controls().lblMsg1) {
        guide->show();
    }
    QCoreApplication::processEvents();

    for (const FixedBackgroundCase& c : fixedBackgrounds()) {
        QWidget* w = c.control(*form);
        const bool isBox = qobject_cast<QLineEdit*>(w) != nullptr;
        const QPalette palette = w->palette();
        const QColor background = palette.color(isBox ? QPalette::Base : w->backgroundRole());
        const QColor text = palette.color(isBox ? QPalette::Text : w->foregroundRole());
        // The theme changes no colour the window fixes.
        QVERIFY2(background == c.background,
                 qPrintable(QString("%1: background %2").arg(c.name, background.name())));
        QVERIFY2(contrast(text, background) >= 4.5,
                 qPrintable(QString("%1: %2 on %3, %4:1")
                                .arg(c.name, text.name(), background.name())
                                .arg(contrast(text, background))));

        // And on the screen: the glyphs as painted against the fill as painted. The box's
        // frame stays out of the area searched.
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        const QRect area = isBox ? QRect(QPoint(0, 0), shot.size()).adjusted(4, 4, -4, -4)
                                 : QRect(QPoint(0, 0), shot.size());
        const QColor painted = shot.pixelColor(QPoint(area.right(), area.center().y()));
        QVERIFY2(painted == c.background,
                 qPrintable(QString("%1: painted fill %2").arg(c.name, painted.name())));
        const QColor ink = strongestInk(shot, area, painted);
        QVERIFY2(contrast(ink, painted) >= 4.5,
                 qPrintable(QString("%1: painted %2 on %3, %4:1 (ratio %5)")
                                .arg(c.name, ink.name(), painted.name())
                                .arg(contrast(ink, painted))
                                .arg(ratio)));
    }
}

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
