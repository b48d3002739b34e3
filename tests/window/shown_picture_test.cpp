// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window on the platform it is given: offscreen in the suite, and under a headless
// Wayland compositor in scripts/wayland-check.sh. It shows; a picture imported through the
// Open dialog is in the window's own image, each picture pixel on the device pixels of its
// logical pixel; and on any platform but offscreen (which warns of everything it cannot do)
// Qt warns of nothing on the way. Clicks go in as Qt's test events, not through a seat of
// the compositor.

#include "desktop_integration.h"
#include "generated_pictures.h"
#include "window_test_support.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Every pixel differs from its neighbours, so that a pixel shown one place off is seen.
QImage pattern() {
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixelColor(x, y, QColor(x * 7 % 251, y * 5 % 241, 60 + (x + y) % 90));
        }
    }
    return picture;
}

} // namespace

class ShownPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void importedPictureIsShown();
};

void ShownPictureTest::initTestCase() {
    joinDesktop(*qApp);
}

// Qt Test forgets the warnings to fail on at the end of each test function.
void ShownPictureTest::init() {
    if (QGuiApplication::platformName() != "offscreen") {
        QTest::failOnWarning(QRegularExpression(".*"));
    }
}

void ShownPictureTest::importedPictureIsShown() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage picture = pattern();
    const QString file = dir.filePath("chart.bmp");
    QVERIFY(write(file, encoded(picture, "bmp")));

    // Shown, not made active: a compositor without a seat makes no window active, so keys
    // typed into the dialog would reach nothing; the name is put into the dialog's name box,
    // and its Open button is clicked.
    Form1 form(noOffice());
    form.show();
    QVERIFY2(QTest::qWaitForWindowExposed(&form), "the window was not shown within 5 s");
    answerNextModal([file](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // Into the name box, as typing puts it there.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
            QPushButton* open =
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
            // The button comes on once the dialog has found the file.
            if (QTest::qWaitFor([open] { return open->isEnabled(); }, 5000)) {
                QTest::mouseClick(open, Qt::LeftButton);
            }
            if (dialog->isVisible()) {
                qWarning("the Open dialog did not take %s", qPrintable(file));
                dialog->reject(); // the checks after fail
            }
        } else {
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(form.controls().cmdImport, Qt::LeftButton);
    QVERIFY2(untilIdle(form), "the picture was not in within 10 s");
    QCOMPARE(form.statusBar()->currentMessage(), QString());
    QCOMPARE(form.controls().Image1->size(), picture.size());
    // What is drawn reaches the window's image once the window has had its paint.
    QTRY_VERIFY_WITH_TIMEOUT(shownAt(form, onPicture(form, {5, 5})) == picture.pixelColor(5, 5),
                             5000);

    const qreal ratio = form.devicePixelRatio();
    qInfo("platform %s, %g device pixels to the logical one",
          qPrintable(QGuiApplication::platformName()), ratio);
    QVERIFY2(ratio == std::floor(ratio), "a whole device pixel ratio is checked here");
    const QImage shown = shownWindow(form);
    const QPoint origin =
        form.clientArea()->mapTo(&form, onPicture(form, {0, 0})) * static_cast<int>(ratio);
    for (int y = 0; y < picture.height() * ratio; ++y) {
        for (int x = 0; x < picture.width() * ratio; ++x) {
            const QColor wanted =
                picture.pixelColor(static_cast<int>(x / ratio), static_cast<int>(y / ratio));
            const QColor got = shown.pixelColor(origin + QPoint(x, y));
            if (got != wanted) {
                QFAIL(qPrintable(QString("device pixel (%1, %2) of the picture shows %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got.name(), wanted.name())));
            }
        }
    }
}

QTEST_MAIN(ShownPictureTest)
#include "shown_picture_test.moc"
