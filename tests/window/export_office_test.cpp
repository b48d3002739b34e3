// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The export through the window against real offices, as users meet the faults in turn: each
// click on Export to Excel ends in the message within five seconds, the points go to the
// clipboard after a failure, and an office running without the pipe is written into.

#include "export_report.h"
#include "office_fixture.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <csignal>
#include <optional>
#include <vector>

using namespace quillmark;
using namespace quillmark::test;
using quillmark::testing::Office;
using quillmark::testing::OfficeClient;

namespace {

enum class Action { StartOffice, StopOffice, Export };

struct Step {
    Action action;
    ExportOutcome expected = ExportOutcome::Written; // for Export
};

struct Sequence {
    const char* name;
    // The office accepts the export's pipe from its start; otherwise only a pipe of the test's
    // own, and the export has to ask it to accept its pipe.
    bool acceptsExportPipe;
    std::vector<Step> steps;
};

void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Two captured points, through the window as the user takes them.
void capture(Form1& form) {
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    press(form, onPicture(form, {20, 20}));
    press(form, onPicture(form, {220, 140}));
    type(form.controls().txtX[0], "0");
    type(form.controls().txtX[1], "10");
    type(form.controls().txtY[0], "0");
    type(form.controls().txtY[1], "100");
    QTest::mouseClick(form.controls().cmdCollect, Qt::LeftButton);
    press(form, onPicture(form, {70, 50}));
    press(form, onPicture(form, {120, 110}));
}

std::string decimalSeparator() {
    return QLocale().decimalPoint().toStdString();
}

std::string statusFor(ExportOutcome outcome, const std::vector<CapturedPoint>& points) {
    const auto effects = reportExport({outcome, "", ""}, points, decimalSeparator());
    return std::get<ShowHint>(effects.front()).text;
}

} // namespace

class ExportOfficeTest : public QObject {
    Q_OBJECT
private slots:
    // As the program does: a dying office must not take the process with it.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void eachClickEndsInTimeAndTheOfficeIsAttached_data() {
        QTest::addColumn<int>("index");
        for (int k = 0; k < static_cast<int>(std::size(kSequences)); ++k) {
            QTest::newRow(kSequences[k].name) << k;
        }
    }

    void eachClickEndsInTimeAndTheOfficeIsAttached() {
        QFETCH(int, index);
        const Sequence& sequence = kSequences[index];
        const std::string exportPipe = testing::uniquePipeName("window_export");
        const std::string setupPipe =
            sequence.acceptsExportPipe ? exportPipe : testing::uniquePipeName("window_setup");
        std::optional<Office> office;

        ExportSettings settings;
        settings.connection = testing::connectionFor(exportPipe);
        settings.officeModule = QUILLMARK_OFFICE_MODULE;
        settings.considerOffice = [&](std::string_view url) {
            return office && url == office->profileUrl();
        };
        Form1 form(settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(activate(form));
        capture(form);
        const auto points = capturedPoints(form.state());
        QCOMPARE(points.size(), std::size_t{2});

        int click = 0;
        for (const Step& step : sequence.steps) {
            switch (step.action) {
            case Action::StartOffice:
                office.emplace(setupPipe);
                OfficeClient(setupPipe).create("scalc");
                break;
            case Action::StopOffice:
                office->stop();
                break;
            case Action::Export: {
                ++click;
                const QString untouched = "clipboard before the export";
                QGuiApplication::clipboard()->setText(untouched);
                qint64 messageAfter = -1;
                QElapsedTimer clock;
                if (step.expected != ExportOutcome::Written) {
                    test::answerNextModal([&](QWidget* modal) {
                        messageAfter = clock.elapsed();
                        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                            QCOMPARE(box->text(), QString("No Excel file is open"));
                        }
                        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
                    });
                }
                clock.start();
                QTest::mouseClick(form.controls().cmdExport, Qt::LeftButton);
                QVERIFY(test::untilIdle(form));
                const qint64 endedAfter = clock.elapsed();
                const std::string status = form.statusBar()->currentMessage().toStdString();
                if (step.expected == ExportOutcome::Written) {
                    qInfo("%s, click %d: written after %lld ms", sequence.name, click,
                          static_cast<long long>(endedAfter));
                    QVERIFY2(status.starts_with("Wrote 2 points into "), status.c_str());
                    QCOMPARE(QGuiApplication::clipboard()->text(), untouched);
                    QVERIFY(endedAfter < 5000);
                } else {
                    qInfo("%s, click %d: message after %lld ms", sequence.name, click,
                          static_cast<long long>(messageAfter));
                    QVERIFY2(messageAfter >= 0, "no message");
                    QVERIFY(messageAfter < 5000);
                    QCOMPARE(status, statusFor(step.expected, points));
                    QCOMPARE(
                        QGuiApplication::clipboard()->text(),
                        QString::fromStdString(pointsAsTabSeparated(points, decimalSeparator())));
                }
                break;
            }
            }
        }
        if (!sequence.acceptsExportPipe) {
            QCOMPARE(office->programs().size(), std::size_t{1});
            OfficeClient client(exportPipe);
            QCOMPARE(client.frameCount(), 1);
            QCOMPARE(OfficeClient::read(client.currentSheet(), 3, 2),
                     testing::CellContent(points[1].y));
        }
    }

    // The user's Calc under a bubblewrap launcher that shares the machine's files but has a
    // /tmp of its own: the status line names the sandbox and what to do, rather than saying
    // that LibreOffice is not running.
    void aSandboxedOfficeIsNamedOnTheStatusLine() {
        std::optional<Office> office;
        office.emplace(
            testing::uniquePipeName("window_sandbox"),
            testing::OfficeStart{.acceptPipe = false, .sandbox = testing::Sandbox::OwnTmp});
        ExportSettings settings;
        settings.connection = testing::connectionFor(testing::uniquePipeName("window_export"));
        settings.officeModule = QUILLMARK_OFFICE_MODULE;
        settings.considerOffice = [&](std::string_view url) { return url == office->profileUrl(); };
        Form1 form(settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(activate(form));
        capture(form);
        const auto points = capturedPoints(form.state());
        // The office replaces its first process once on a new profile, and in between none
        // runs: a click then rightly finds no office.
        const std::string notRunning = statusFor(ExportOutcome::NoOffice, points);
        std::string status = notRunning;
        QElapsedTimer clock;
        clock.start();
        while (status == notRunning && clock.elapsed() < 90000) {
            test::answerNextModal([](QWidget* modal) {
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            });
            QTest::mouseClick(form.controls().cmdExport, Qt::LeftButton);
            QVERIFY(test::untilIdle(form));
            status = form.statusBar()->currentMessage().toStdString();
        }
        QCOMPARE(status, statusFor(ExportOutcome::Sandboxed, points));
    }

private:
    static inline const Sequence kSequences[] = {
        {"no office, then an office started and stopped",
         true,
         {{Action::Export, ExportOutcome::NoOffice},
          {Action::StartOffice},
          {Action::StopOffice},
          {Action::Export, ExportOutcome::NoAnswer},
          {Action::Export, ExportOutcome::NoAnswer}}},
        {"a good export, then the office stopped",
         true,
         {{Action::StartOffice},
          {Action::Export},
          {Action::StopOffice},
          {Action::Export, ExportOutcome::NoAnswer},
          {Action::Export, ExportOutcome::NoAnswer}}},
        {"the office stopped before the first connect",
         true,
         {{Action::StartOffice},
          {Action::StopOffice},
          {Action::Export, ExportOutcome::NoAnswer},
          {Action::Export, ExportOutcome::NoAnswer}}},
        {"an office without the pipe",
         false,
         {{Action::StartOffice}, {Action::Export}, {Action::Export}}},
    };
};

QTEST_MAIN(ExportOfficeTest)
#include "export_office_test.moc"
