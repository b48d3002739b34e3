// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Random use of the window, as an impatient user makes it: presses, moves and keys anywhere in
// the window (the access keys among them), imports of pictures good and bad, answers to the
// dialogs quick and slow, and exports into an office that never answers. Whatever comes, no
// action runs inside another: never two modals at once, each one closes when answered, the
// digitizer state stands while an export waits, and the window answers at the end.
//
// QUILLMARK_RANDOM_USE_SECONDS sets how long it goes on (a few seconds unless told; the
// sanitizer build runs it for minutes), QUILLMARK_RANDOM_USE_SEED the seed.

#include "generated_pictures.h"
#include "silent_office.h"
#include "window_test_support.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <random>
#include <vector>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Short enough for every run of the suite.
constexpr int kDefaultSeconds = 6;

int fromEnvironment(const char* name, int otherwise) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : otherwise;
}

// Answers each modal after a random while, and watches an export from a timer of its own,
// which runs inside every modal's event loop too: the state must stand while it waits.
class Watcher : public QObject {
public:
    Watcher(Form1& form, std::mt19937& random, QStringList pictures)
        : form_(form), random_(random), pictures_(std::move(pictures)),
          modals_({
              .opened =
                  [this](QWidget* modal) {
                      answerAfterMs_ = std::uniform_int_distribution(0, 400)(random_);
                      qobject_cast<QMessageBox*>(modal) != nullptr ? ++messages : ++dialogs;
                  },
              .answerNow = [this](QWidget*, qint64 openMs) { return openMs >= answerAfterMs_; },
              .answer = [this](QWidget* modal) { answer(modal); },
          }) {
        connect(&poll_, &QTimer::timeout, this, [this] { watchTheExport(); });
        poll_.start(10);
    }
    QStringList faults() const { return modals_.faults + exportFaults_; }
    int dialogs = 0;
    int messages = 0;
    int exports = 0;

private:
    void fault(const QString& what) {
        if (!exportFaults_.contains(what)) {
            exportFaults_ << what;
        }
    }

    void answer(QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        const int pick = std::uniform_int_distribution(0, int(pictures_.size()))(random_);
        if (dialog != nullptr && pick < pictures_.size()) {
            typeAndAccept(dialog, pictures_[pick]);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && pick % 2 == 0) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    }

    // While the wait cursor shows, an export is under way and the state must stand.
    void watchTheExport() {
        const QCursor* cursor = QApplication::overrideCursor();
        const bool exporting = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        if (exporting && !exporting_) {
            ++exports;
            duringExport_ = form_.state();
            exportFor_.start();
        }
        if (exporting && form_.state() != duringExport_) {
            fault("the digitizer state changed during an export");
        }
        if (exporting && exportFor_.elapsed() > 6000) {
            fault("an export went on for more than six seconds");
        }
        exporting_ = exporting;
    }

    Form1& form_;
    std::mt19937& random_;
    QStringList pictures_;
    int answerAfterMs_ = 0;
    ModalWatcher modals_;
    QStringList exportFaults_;
    QTimer poll_;
    bool exporting_ = false;
    DigitizerState duringExport_;
    QElapsedTimer exportFor_;
};

} // namespace

class RandomUseTest : public QObject {
    Q_OBJECT
private slots:
    void windowAnswersAfterRandomUse();
};

void RandomUseTest::windowAnswersAfterRandomUse() {
    const int seconds = fromEnvironment("QUILLMARK_RANDOM_USE_SECONDS", kDefaultSeconds);
    std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUILLMARK_RANDOM_USE_SEED", 23)));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray jpeg = encoded(chart(2000, 1500), "jpeg");
    const std::vector<std::pair<QString, QByteArray>> files{
        {"chart.png", encoded(chart(400, 300), "png")},   {"photo.jpg", jpeg},
        {"large.png", encoded(chart(3000, 2000), "png")}, // long enough for an Esc to stop it
        {"cut.jpg", jpeg.left(jpeg.size() / 2)},          {"notes.bmp", QByteArray("x;y\n1;2\n")},
    };
    QStringList pictures;
    for (const auto& [name, bytes] : files) {
        QVERIFY(write(dir.filePath(name), bytes));
        pictures << dir.filePath(name);
    }
    SilentOffice office;
    QVERIFY(office.listening());
    Form1 form(office.settings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(activate(form));
    Watcher watcher(form, random, pictures);

    const std::vector<QWidget*> controls{form.controls().cmdImport,  form.controls().cmdMargine,
                                         form.controls().cmdCollect, form.controls().cmdExport,
                                         form.controls().ChkLogx,    form.controls().ChkLogy,
                                         form.controls().txtX[0],    form.controls().txtX[1],
                                         form.controls().txtY[0],    form.controls().txtY[1]};
    const std::vector<Qt::Key> accessKeys{Qt::Key_I, Qt::Key_M, Qt::Key_C, Qt::Key_E};
    const std::vector<Qt::Key> keys{Qt::Key_Return, Qt::Key_Space,    Qt::Key_Tab, Qt::Key_Escape,
                                    Qt::Key_1,      Qt::Key_0,        Qt::Key_5,   Qt::Key_Minus,
                                    Qt::Key_Period, Qt::Key_Backspace};
    const auto any = [&random](auto& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // Over the picture and a little beside it, inside the window: a large picture reaches
    // past the window's edge.
    const auto within = [&random, &form](QRect area) {
        area = area.adjusted(-20, -20, 0, 0) & form.clientArea()->rect();
        return QPoint(std::uniform_int_distribution(area.left(), area.right())(random),
                      std::uniform_int_distribution(area.top(), area.bottom())(random));
    };
    int events = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000LL) {
        // As the user clicks the window again once its dialog is gone; should a dialog open
        // meanwhile, the next round tries again.
        if (QApplication::activeModalWidget() == nullptr && !form.isActiveWindow()) {
            activate(form, 1000);
        }
        const int kind = std::uniform_int_distribution(0, 99)(random);
        if (kind < 30) {
            move(form, within(form.controls().Image1->geometry()));
        } else if (kind < 45) {
            press(form, within(form.controls().Image1->geometry()),
                  kind % 3 == 0 ? Qt::RightButton : Qt::LeftButton);
        } else if (kind < 65) {
            QWidget* control = any(controls);
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {},
                              control->mapTo(&form, control->rect().center()));
        } else if (kind < 80) {
            QTest::keyClick(form.windowHandle(), any(accessKeys), Qt::AltModifier);
        } else if (kind < 95) {
            QTest::keyClick(form.windowHandle(), any(keys));
        }
        ++events;
        QTest::qWait(std::uniform_int_distribution(0, 120)(random));
    }

    QVERIFY2(untilIdle(form, 15000), "the window still busy after the last event");
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    qInfo("%d events in %d s: %d open dialogs, %d exports, %d export messages", events, seconds,
          watcher.dialogs, watcher.exports, watcher.messages);
    QVERIFY2(watcher.faults().isEmpty(), qPrintable(watcher.faults().join('\n')));
    QVERIFY(activate(form));
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    QVERIFY(form.state().calArmed);
    QVERIFY(form.controls().lblMsg1[0]->isVisible());
}

// As QTEST_MAIN, with QtTest's limit on one test function (five minutes unless told) raised
// to fit a long run, and no limit on the messages: the offscreen platform's own notes on each
// dialog would otherwise hide the run's summary.
int main(int argc, char** argv) {
    const int seconds = fromEnvironment("QUILLMARK_RANDOM_USE_SECONDS", kDefaultSeconds);
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((seconds + 120) * 1000LL));
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RandomUseTest test;
    QStringList arguments = QCoreApplication::arguments();
    arguments << "-maxwarnings"
              << "0";
    return QTest::qExec(&test, arguments);
}

#include "random_use_test.moc"
