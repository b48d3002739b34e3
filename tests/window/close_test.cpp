// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Closing the window ends the program at once: no question, nothing saved or exported,
// even with captured points that were never exported.

#include "window_test_support.h"

#include <QMessageBox>
#include <QPushButton>

using namespace quillmark;

class CloseTest : public QObject {
    Q_OBJECT
private slots:
    void closingDuringCaptureEndsTheEventLoop() {
        auto form = test::shownForm();
        QVERIFY(form);
        QTest::mouseClick(form->controls().cmdCollect, Qt::LeftButton);
        test::press(*form, test::onPicture(*form, {40, 40}));
        QVERIFY(form->state().collecting);

        bool questionShown = false;
        QTimer::singleShot(0, form.get(), [&] {
            form->close();
            // Anything modal that a close handler opened would stand here now.
            questionShown = QApplication::activeModalWidget() != nullptr;
        });
        // A close that asks or hangs would keep the loop running; end it after 5 s.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!questionShown);
        QVERIFY(!form->isVisible());
    }
};

QTEST_MAIN(CloseTest)
#include "close_test.moc"
