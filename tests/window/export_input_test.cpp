// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// While the office keeps the export waiting, the window takes no action: the user's clicks
// and keys are dropped, and so is a click that a button makes of its own a moment after its
// access key. Against an office that never answers, as the user meets one that is stopped.

#include "export_report.h"
#include "silent_office.h"
#include "window_test_support.h"

#include <QClipboard>
#include <QLabel>
#include <QPushButton>

#include <vector>

using namespace quillmark;

namespace {

enum class Target { Import, Margines, Collect, Export };

struct KeyAndClick {
    Target focus;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Target keyPresses; // the button the key clicks
    Target clicked;    // the button clicked at once after the key
    QStringList modals;
    bool exported; // else the clipboard keeps what it had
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
    void oneActionOfAKeyAndAClick_data();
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

    test::ModalWatcher modals;
    clickThroughWindow(form, form.controls().cmdExport);
    // The export cannot end before the office answers, which it never does: all that follows
    // reaches the window while the export waits. A click on Collect Data, Alt+M, and a press
    // on the picture, all through the window as the user makes them.
    QVERIFY(form.actionUnderWay());
    clickThroughWindow(form, form.controls().cmdCollect);
    QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::AltModifier);
    test::press(form, test::onPicture(form, {30, 30}));
    QVERIFY(form.actionUnderWay());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(test::untilIdle(form));

    QCOMPARE(modals.seen, QStringList{"No Excel file is open"});
    QVERIFY2(modals.faults.isEmpty(), qPrintable(modals.faults.join('\n')));
    QVERIFY2(modals.firstAfterMs < 5000, qPrintable(QString::number(modals.firstAfterMs)));
    QVERIFY(form.isVisible());
    QCOMPARE(form.state(), DigitizerState{});
    QVERIFY(form.controls().lblMsg1[0]->isHidden());
}

// A key that presses a button, and at once a click on another (or the same) button: one of
// the two actions runs, the first to click, and the other is dropped, also when its click
// comes a moment later, in the middle of the first. An access key clicks its button 100 ms
// after the key; Return clicks the focused button at once.
void ExportInputTest::oneActionOfAKeyAndAClick_data() {
    QTest::addColumn<KeyAndClick>("c");
    const QString message = "No Excel file is open";
    const QString dialog = "QFileDialog";
    const auto row = [](const char* name, KeyAndClick c) { QTest::newRow(name) << c; };
    row("Alt+I, then a click on Export", {Target::Collect,
                                          Qt::Key_I,
                                          Qt::AltModifier,
                                          Target::Import,
                                          Target::Export,
                                          {message},
                                          true});
    row("Alt+M, then a click on Export", {Target::Collect,
                                          Qt::Key_M,
                                          Qt::AltModifier,
                                          Target::Margines,
                                          Target::Export,
                                          {message},
                                          true});
    row("Alt+C, then a click on Export", {Target::Collect,
                                          Qt::Key_C,
                                          Qt::AltModifier,
                                          Target::Collect,
                                          Target::Export,
                                          {message},
                                          true});
    row("Alt+E, then a click on Export", {Target::Collect,
                                          Qt::Key_E,
                                          Qt::AltModifier,
                                          Target::Export,
                                          Target::Export,
                                          {message},
                                          true});
    row("Return on the focused Export, then a click on it",
        {Target::Export, Qt::Key_Return, {}, Target::Export, Target::Export, {message}, true});
    row("Return on the focused Import Curve, then a click on Export under the dialog",
        {Target::Import, Qt::Key_Return, {}, Target::Import, Target::Export, {dialog}, false});
    row("Alt+E, then a click on Import Curve", {Target::Collect,
                                                Qt::Key_E,
                                                Qt::AltModifier,
                                                Target::Export,
                                                Target::Import,
                                                {dialog},
                                                false});
}

void ExportInputTest::oneActionOfAKeyAndAClick() {
    QFETCH(KeyAndClick, c);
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
            return form.controls().cmdImport;
        case Target::Margines:
            return form.controls().cmdMargine;
        case Target::Collect:
            return form.controls().cmdCollect;
        case Target::Export:
            break;
        }
        return form.controls().cmdExport;
    };
    test::calibrate(form);
    QTest::mouseClick(form.controls().cmdCollect, Qt::LeftButton);
    test::press(form, test::onPicture(form, {120, 65}));
    QCOMPARE(form.state().pointCount, 1);
    button(c.focus)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button(c.focus));
    const QString untouched = "clipboard before the export";
    QGuiApplication::clipboard()->setText(untouched);

    // The button's own click a moment after its access key: whether an action was under way
    // when it came. The click the test makes comes with a press of its own.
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
        QObject::connect(keyButton, &QAbstractButton::pressed, &late, [&] { pressedAgain = true; });
        QObject::connect(keyButton, &QAbstractButton::clicked, &late, [&] {
            if (!std::exchange(pressedAgain, false)) {
                lateClicksDuringAction << form.actionUnderWay();
            }
        });
        clickThroughWindow(form, button(c.clicked));
    };
    // A modal the key opens at once gets the click under it, on the window it blocks; each
    // modal stays until the late click has come, so that it comes in the middle (for a few
    // seconds at most: a late click that never comes fails below).
    test::ModalWatcher modals({
        .opened = [&](QWidget*) { clickNow(); },
        .answerNow =
            [&](QWidget*, qint64 openMs) {
                return !lateClick || !lateClicksDuringAction.isEmpty() || openMs > 3000;
            },
    });
    QTest::keyClick(form.windowHandle(), c.key, c.modifiers);
    clickNow();
    QVERIFY2(test::untilIdle(form), "the window still busy");
    if (lateClick) {
        static_cast<void>(QTest::qWaitFor([&] { return !lateClicksDuringAction.isEmpty(); }));
        // Under way or not, as each late click came.
        QCOMPARE(lateClicksDuringAction, QList<bool>{true});
    }
    QCOMPARE(modals.seen.join(" | "), c.modals.join(" | "));
    QVERIFY2(modals.faults.isEmpty(), qPrintable(modals.faults.join(", ")));
    const auto shown = visibleTopLevels(); // the window alone
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown.front(), &form);
    QCOMPARE(form.state(), before);
    const QString points = QString::fromStdString(
        pointsAsTabSeparated(capturedPoints(form.state()), QLocale().decimalPoint().toStdString()));
    QCOMPARE(QGuiApplication::clipboard()->text(), c.exported ? points : untouched);
    // The window answers.
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    QVERIFY2(form.controls().lblMsg1[0]->isVisible(), "Margines showed no guide label afterwards");
}

QTEST_MAIN(ExportInputTest)
#include "export_input_test.moc"
