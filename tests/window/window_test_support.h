// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the window tests share: a window aimed at no office, real input through the
// window's own event path, answering the modal dialogs the window opens, and reading what
// the window shows.

#include "form1.h"
#include "picture_box.h"

#include <QApplication>
#include <QBackingStore>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace quillmark::test {

// A pipe on which no office listens, so every export fails.
inline ExportSettings noOffice() {
    ExportSettings settings;
    settings.connection = "pipe,name=quillmark-test-no-office-" +
                          std::to_string(QCoreApplication::applicationPid()) +
                          ";urp;StarOffice.ComponentContext";
    // Nor may it ask any office of the machine to accept that pipe.
    settings.considerOffice = [](std::string_view) { return false; };
    // The export fails for want of an office, not for want of the module.
    settings.officeModule = QUILLMARK_OFFICE_MODULE;
    return settings;
}

// Makes the window the active one, as the window manager does when the user clicks it, and
// waits (a few seconds at most) until Qt has made it so: keys and focus go to the active
// window. (QWindow::isActive, which QTest::qWaitForWindowActive waits for, holds for a dialog
// while the window it belongs to is active.)
inline bool activate(QWidget& window, int timeoutMs = 5000) {
    window.activateWindow();
    return QTest::qWaitFor([&window] { return QApplication::activeWindow() == &window; },
                           timeoutMs);
}

inline std::unique_ptr<Form1> shownForm() {
    auto form = std::make_unique<Form1>(noOffice());
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()) || !activate(*form)) {
        return nullptr;
    }
    return form;
}

// Mouse input goes in at the top-level window, so that Qt finds the widget under the
// pointer as it does for the user: a line or label in front of the picture gets its chance
// to swallow the press. Points are in the client area's logical pixels.
inline QPoint inWindow(const Form1& form, QPointF clientPoint) {
    return form.clientArea()->mapTo(&form, clientPoint.toPoint());
}

inline void press(Form1& form, QPoint clientPoint, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(form.windowHandle(), button, keys, inWindow(form, clientPoint));
}

inline void move(Form1& form, QPoint clientPoint) {
    QTest::mouseMove(form.windowHandle(), inWindow(form, clientPoint));
}

// A point of the picture, in its own pixels, as a point of the client area.
inline QPoint onPicture(const Form1& form, QPoint picturePixel) {
    return form.controls().Image1->geometry().topLeft() + picturePixel;
}

// Margines, then the two corners at picture pixels (20, 20) and (220, 140).
inline void calibrate(Form1& form) {
    QTest::mouseClick(form.controls().cmdMargine, Qt::LeftButton);
    press(form, onPicture(form, {20, 20}));
    press(form, onPicture(form, {220, 140}));
}

// Runs answer on the next modal widget to appear, from inside its own event loop; gives up
// after a few seconds so that a dialog that never opens fails the test instead of hanging.
inline void answerNextModal(std::function<void(QWidget*)> answer) {
    auto* timer = new QTimer(qApp); // a timer whose modal never came goes with the application
    auto tries = std::make_shared<int>(0);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// When and how a ModalWatcher answers a modal: at once with a reject unless told.
struct ModalRules {
    // Run once as each modal opens.
    std::function<void(QWidget*)> opened = [](QWidget*) {};
    // Whether the modal, open for openMs, gets its answer now.
    std::function<bool(QWidget*, qint64 openMs)> answerNow = [](QWidget*, qint64) { return true; };
    std::function<void(QWidget*)> answer = [](QWidget* modal) {
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    };
};

// Watches the modal widgets the window opens, from a timer of its own, which also runs inside
// each modal's event loop: notes each modal as it opens (a message box by its text, any other
// by its class), answers it once the test's rule lets it, and notes what no modal may do
// (two open at once, one still open five seconds after its answer, which it then rejects).
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(ModalRules rules = {}) : rules_(std::move(rules)) {
        clock_.start();
        connect(&poll_, &QTimer::timeout, this, [this] { look(); });
        poll_.start(10);
    }

    QStringList seen;
    qint64 firstAfterMs = -1; // from the watcher's start to the first modal
    QStringList faults;

private:
    void fault(const QString& what) {
        if (!faults.contains(what)) {
            faults << what;
        }
    }

    void look() {
        int shown = 0;
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            shown += widget->isVisible() && widget->isModal() ? 1 : 0;
        }
        if (shown > 1) {
            fault("two modals at once");
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            current_ = nullptr;
            return;
        }
        if (modal != current_) {
            current_ = modal;
            // The open dialog is one for the life of the window: it may close and open again
            // between two looks.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                connect(
                    dialog, &QDialog::finished, this, [this] { current_ = nullptr; },
                    Qt::UniqueConnection);
            }
            answered_ = false;
            open_.start();
            firstAfterMs = firstAfterMs < 0 ? clock_.elapsed() : firstAfterMs;
            auto* box = qobject_cast<QMessageBox*>(modal);
            seen << (box != nullptr ? box->text() : QString(modal->metaObject()->className()));
            rules_.opened(modal);
        }
        if (!answered_ && rules_.answerNow(modal, open_.elapsed())) {
            answered_ = true;
            answeredAt_ = open_.elapsed();
            rules_.answer(modal);
        } else if (answered_ && open_.elapsed() > answeredAt_ + 5000) {
            fault(QString("a %1 answered five seconds ago is still open")
                      .arg(modal->metaObject()->className()));
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            answeredAt_ = open_.elapsed();
        }
    }

    ModalRules rules_;
    QTimer poll_;
    QElapsedTimer clock_;
    QWidget* current_ = nullptr;
    bool answered_ = false;
    qint64 answeredAt_ = 0;
    QElapsedTimer open_;
};

// Types the name into the dialog's own name box and presses Enter there, as the user does.
inline void typeAndAccept(QFileDialog* dialog, const QString& path) {
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    if (name == nullptr) {
        dialog->reject();
        return;
    }
    if (!activate(*dialog)) {
        dialog->reject(); // fail through the checks after
        return;
    }
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, path);
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->hide(); // the completer's list would take the Enter
    }
    QTest::keyClick(name, Qt::Key_Return);
    if (dialog->isVisible()) {
        dialog->reject(); // the dialog refused the name: fail through the checks after
    }
}

// Waits until the window takes input again: its dialog or message box closed, its picture
// load or export ended; false when it did not within timeoutMs.
inline bool untilIdle(const Form1& form, int timeoutMs = 10000) {
    return QTest::qWaitFor([&form] { return !form.actionUnderWay(); }, timeoutMs);
}

// Through the dialog, up to the end of the load.
inline void importThroughDialog(Form1& form, const QString& path) {
    answerNextModal([path](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            typeAndAccept(dialog, path);
        } else {
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(form.controls().cmdImport, Qt::LeftButton);
    static_cast<void>(untilIdle(form)); // the checks after tell a load that never ended
}

// What the window shows, in device pixels: the window's own image, which the toolkit
// hands to the screen. (A grab of the screen would cut the window at the edge of the
// offscreen screen, which is smaller than the window.)
inline QImage shownWindow(const Form1& form) {
    QPaintDevice* const image = form.backingStore()->paintDevice();
    if (image->devType() == QInternal::Image) {
        return static_cast<QImage*>(image)->copy();
    }
    return form.screen()->grabWindow(form.winId()).toImage();
}

// The colour shown at a pixel of the client area, in logical pixels: the first of the
// device pixels it covers.
inline QColor shownAt(const QImage& shown, const Form1& form, QPoint clientPoint) {
    const QPoint at = form.clientArea()->mapTo(&form, clientPoint) * form.devicePixelRatio();
    return shown.pixelColor(at);
}

inline QColor shownAt(const Form1& form, QPoint clientPoint) {
    return shownAt(shownWindow(form), form, clientPoint);
}

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace quillmark::test
