// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// While the office keeps the export waiting, the window takes no action: the user's clicks
// and keys are dropped, and so is a click that a button makes of its own a moment after its
// access key. Against an office that never answers, as the user meets one that is stopped.

#include "export_report.h"
#include "silent_office.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

using namespace quillmark;

namespace {

// Answers every modal widget the window opens, from inside the modal's own event loop, and
// notes what each was: a message box by its text, any other by its class. mayAnswer holds
// an answer back (for a few seconds at most); opened runs once as each modal appears.
class ModalLog : public QObject {
public:
    explicit ModalLog(
        std::function<bool()> mayAnswer = [] { return true; }, std::function<void()> opened = [] {})
        : mayAnswer_(std::move(mayAnswer)), opened_(std::move(opened)) {
        clock.start();
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(10);
    }
    QStringList seen;
    qint64 firstAfterMs = -1; // from the log's start to the first modal
    QElapsedTimer clock;

private:
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            current_ = nullptr;
            return;
        }
        if (modal != current_) {
            current_ = modal;
            held_.start();
            firstAfterMs = firstAfterMs < 0 ? clock.elapsed() : firstAfterMs;
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen << (box != nullptr ? box->text() : QString(modal->metaObject()->className()));
            opened_();
        }
        if (!answered_.contains(modal) && (mayAnswer_() || held_.elapsed() > 3000)) {
            answered_ << modal;
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
        if (!modal->isVisible()) {
            answered_.removeAll(modal);
        }
    }

    std::function<bool()> mayAnswer_;
    std::function<void()> opened_;
    QTimer poll_;
    QWidget* current_ = nullptr;
    QList<QWidget*> answered_;
    QElapsedTimer held_;
};

QPoint centreOf(const Form1& form, const QWidget* control) {
    return control->mapTo(&form, control->rect().center());
}

void clickThroughWindow(Form1& form, const QWidget* control) {
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, centreOf(form, control));
}

std::vector<QWidget*> visibleTopLevels() {
    std::vector<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            shown.push_back(widget);
        }
    }
    return shown;
}

} // namespace

class ExportInputTest : public QObject {
    Q_OBJECT
private slots:
    void inputDuringTheExportIsDropped();
    void oneActionOfAKeyAndAClick();
};

// The export is under way from the click until the message: what comes in meanwhile is
// dropped, and the message follows the click within five seconds.
void ExportInputTest::inputDuringTheExportIsDropped() {
    test::SilentOffice office;
    QVERIFY(office.listening());
    Form1 form(office.settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(test::activate(form));

    ModalLog modals;
    clickThroughWindow(form, form.cmdExport);
    // The export cannot end before the office answers, which it never does: all that follows
    // reaches the window while the export waits. A click on Collect Data, Alt+M, and a press
    // on the picture, all through the window as the user makes them.
    QVERIFY(form.actionUnderWay());
    clickThroughWindow(form, form.cmdCollect);
    QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::AltModifier);
    test::press(form, test::onPicture(form, {30, 30}));
    QVERIFY(form.actionUnderWay());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(test::untilIdle(form));

    QCOMPARE(modals.seen, QStringList{"No Excel file is open"});
    QVERIFY2(modals.firstAfterMs < 5000, qPrintable(QString::number(modals.firstAfterMs)));
    QVERIFY(form.isVisible());
    QCOMPARE(form.state(), DigitizerState{});
    QVERIFY(form.lblMsg1[0]->isHidden());
}

// A key that presses a button, and at once a click on another (or the same) button: one of
// the two actions runs, the first to click, and the other is dropped, also when its click
// comes a moment later, in the middle of the first. An access key clicks its button 100 ms
// after the key; Return clicks the focused button at once.
void ExportInputTest::oneActionOfAKeyAndAClick() {
    enum class Target { Import, Margines, Collect, Export };
    struct Case {
        const char* name;
        Target focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Target keyPresses; // the button the key clicks
        Target clicked;    // the button clicked at once after the key
        QStringList modals;
        bool exported; // else the clipboard keeps what it had
    };
    const QString message = "No Excel file is open";
    const QString dialog = "QFileDialog";
    const Case cases[] = {
        {"Alt+I, then a click on Export",
         Target::Collect,
         Qt::Key_I,
         Qt::AltModifier,
         Target::Import,
         Target::Export,
         {message},
         true},
        {"Alt+M, then a click on Export",
         Target::Collect,
         Qt::Key_M,
         Qt::AltModifier,
         Target::Margines,
         Target::Export,
         {message},
         true},
        {"Alt+C, then a click on Export",
         Target::Collect,
         Qt::Key_C,
         Qt::AltModifier,
         Target::Collect,
         Target::Export,
         {message},
         true},
        {"Alt+E, then a click on Export",
         Target::Collect,
         Qt::Key_E,
         Qt::AltModifier,
         Target::Export,
         Target::Export,
         {message},
         true},
        {"Return on the focused Export, then a click on it",
         Target::Export,
         Qt::Key_Return,
         {},
         Target::Export,
         Target::Export,
         {message},
         true},
        {"Return on the focused Import Curve, then a click on Export under the dialog",
         Target::Import,
         Qt::Key_Return,
         {},
         Target::Import,
         Target::Export,
         {dialog},
         false},
        {"Alt+E, then a click on Import Curve",
         Target::Collect,
         Qt::Key_E,
         Qt::AltModifier,
         Target::Export,
         Target::Import,
         {dialog},
         false},
    };
    QStringList faults; // every bad row shows, each with what it saw and what it expected
    for (const Case& c : cases) {
        qInfo("%s", c.name);
        const auto expect = [&faults, &c](bool holds, const QString& what) {
            if (!holds) {
                faults << QString("%1: %2").arg(c.name, what);
            }
        };
        test::SilentOffice office;
        QVERIFY(office.listening());
        ExportSettings settings = office.settings();
        // Far longer than the access key's delay, and short enough for seven rows.
        settings.timeLimit = std::chrono::milliseconds(1000);
        Form1 form(settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(test::activate(form));
        const auto button = [&form](Target target) {
            switch (target) {
            case Target::Import:
                return form.cmdImport;
            case Target::Margines:
                return form.cmdMargine;
            case Target::Collect:
                return form.cmdCollect;
            case Target::Export:
                break;
            }
            return form.cmdExport;
        };
        test::calibrate(form);
        QTest::mouseClick(form.cmdCollect, Qt::LeftButton);
        test::press(form, test::onPicture(form, {120, 65}));
        QCOMPARE(form.state().pointCount, 1);
        button(c.focus)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button(c.focus));
        const QString untouched = "clipboard before the export";
        QGuiApplication::clipboard()->setText(untouched);

        // The button's own click a moment after its access key: whether an action was under
        // way when it came. The click the test makes comes with a press of its own.
        const bool lateClick = c.modifiers == Qt::AltModifier;
        QList<bool> lateClicksDuringAction;
        bool pressedAgain = false;
        QPushButton* const keyButton = button(c.keyPresses);
        QObject late;
        bool clickSent = false;
        DigitizerState before;
        const auto clickNow = [&] {
            if (std::exchange(clickSent, true)) {
                return;
            }
            before = form.state();
            QObject::connect(keyButton, &QAbstractButton::pressed, &late,
                             [&] { pressedAgain = true; });
            QObject::connect(keyButton, &QAbstractButton::clicked, &late, [&] {
                if (!std::exchange(pressedAgain, false)) {
                    lateClicksDuringAction << form.actionUnderWay();
                }
            });
            clickThroughWindow(form, button(c.clicked));
        };
        // A modal the key opens at once gets the click under it, on the window it blocks;
        // each modal stays until the late click has come, so that it comes in the middle.
        ModalLog modals([&] { return !lateClick || !lateClicksDuringAction.isEmpty(); }, clickNow);
        QTest::keyClick(form.windowHandle(), c.key, c.modifiers);
        clickNow();
        expect(test::untilIdle(form), "the window still busy");
        if (lateClick) {
            static_cast<void>(QTest::qWaitFor([&] { return !lateClicksDuringAction.isEmpty(); }));
            expect(lateClicksDuringAction == QList<bool>{true},
                   QString("the late clicks, under way or not: %1")
                       .arg(QDebug::toString(lateClicksDuringAction)));
        }
        expect(
            modals.seen == c.modals,
            QString("modals %1, expected %2").arg(modals.seen.join(" | "), c.modals.join(" | ")));
        const auto shown = visibleTopLevels();
        expect(shown == std::vector<QWidget*>{&form},
               QString("%1 windows shown, expected the window alone").arg(shown.size()));
        expect(form.state() == before, "the digitizer state changed");
        const QString points = QString::fromStdString(pointsAsTabSeparated(
            capturedPoints(form.state()), QLocale().decimalPoint().toStdString()));
        const QString clipboard = QGuiApplication::clipboard()->text();
        const QString expected = c.exported ? points : untouched;
        expect(clipboard == expected,
               QString("clipboard \"%1\", expected \"%2\"").arg(clipboard, expected));
        // The window answers.
        QTest::mouseClick(form.cmdMargine, Qt::LeftButton);
        expect(form.lblMsg1[0]->isVisible(), "Margines showed no guide label afterwards");
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(ExportInputTest)
#include "export_input_test.moc"
