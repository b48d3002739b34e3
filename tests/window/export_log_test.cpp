// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window's export writes its steps to the logging category "quillmark.export": nothing
// reaches the user's terminal until the rule the README gives for a bug report turns it on.

#include "window_test_support.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <QMutex>
#include <QStatusBar>
#include <QStringList>
#include <QtTest>

#include <utility>

using namespace quillmark;

namespace {

QMutex logged;
QStringList exportLines; // what the category let through, as "step - detail"
QtMessageHandler previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QByteArrayView(context.category) == "quillmark.export") {
        const QMutexLocker lock(&logged);
        exportLines.push_back(message);
        return;
    }
    previous(type, context, message);
}

QStringList takeLines() {
    const QMutexLocker lock(&logged);
    return std::exchange(exportLines, {});
}

// Clicks Export to Excel and answers the failure message.
bool exportOnce(Form1& form) {
    bool answered = false;
    test::answerNextModal([&](QWidget* modal) {
        answered = qobject_cast<QMessageBox*>(modal) != nullptr;
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    QTest::mouseClick(form.controls().cmdExport, Qt::LeftButton);
    return QTest::qWaitFor([&] { return answered; }, 10'000);
}

} // namespace

class ExportLogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { previous = qInstallMessageHandler(collect); }
    void cleanupTestCase() { qInstallMessageHandler(previous); }

    // Off by default, then turned on as a user does for a bug report, then off again.
    void silentUntilTheRuleTurnsItOn() {
        const auto form = test::shownForm();
        QVERIFY(form != nullptr);

        QVERIFY(exportOnce(*form));
        QCOMPARE(takeLines(), QStringList{});

        QLoggingCategory::setFilterRules("quillmark.export.debug=true");
        QVERIFY(exportOnce(*form));
        // The steps of an export that finds no office on its pipe, and what the user read.
        const QStringList lines = takeLines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.value(0), QString("office module - loaded"));
        QVERIFY2(lines.value(1).startsWith("pipe /tmp/") &&
                     lines.value(1).endsWith(" - nothing listens"),
                 qPrintable(lines.value(1)));
        QCOMPARE(lines.value(2), "ended - " + form->statusBar()->currentMessage());

        QLoggingCategory::setFilterRules("quillmark.export.debug=false");
        QVERIFY(exportOnce(*form));
        QCOMPARE(takeLines(), QStringList{});
    }
};

QTEST_MAIN(ExportLogTest)
#include "export_log_test.moc"
