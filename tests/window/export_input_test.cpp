// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// While the office keeps the export waiting, the window drops the user's clicks and keys:
// nothing pressed in that time may change the digitizer state once the export is over.

#include "unix_socket.h"
#include "window_test_support.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace quillmark;

namespace {

// A pipe that an office would accept on, where nobody ever answers: the export connects and
// then waits for its first reply until its time limit is up.
class SilentOffice {
public:
    explicit SilentOffice(const std::string& name) : path_(pipeSocketPath(name)) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        unlink(path_.c_str());
        listening_ = fd_ >= 0 &&
                     bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     listen(fd_, 4) == 0;
    }
    ~SilentOffice() {
        if (fd_ >= 0) {
            close(fd_);
        }
        unlink(path_.c_str());
    }
    SilentOffice(const SilentOffice&) = delete;
    SilentOffice& operator=(const SilentOffice&) = delete;
    bool listening() const { return listening_; }

private:
    std::string path_;
    int fd_ = -1;
    bool listening_ = false;
};

} // namespace

class ExportInputTest : public QObject {
    Q_OBJECT
private slots:
    void inputDuringTheExportIsDropped() {
        const std::string pipe =
            "quillmark-silent-" + std::to_string(QCoreApplication::applicationPid());
        SilentOffice office(pipe);
        QVERIFY(office.listening());
        ExportSettings settings;
        settings.connection = "pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
        settings.officeModule = QUILLMARK_OFFICE_MODULE;
        settings.timeLimit = std::chrono::milliseconds(800);
        settings.considerOffice = [](std::string_view) { return false; };
        Form1 form(settings);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // In the middle of the export: a click on Collect Data, Alt+M, and a press on the
        // picture, all through the window as the user would make them.
        bool exportRunning = false;
        QTimer::singleShot(250, &form, [&] {
            exportRunning = QApplication::activeModalWidget() == nullptr;
            const QPoint collect = form.cmdCollect->mapTo(&form, form.cmdCollect->rect().center());
            QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, collect);
            QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::AltModifier);
            test::press(form, test::onPicture(form, {30, 30}));
        });
        QString message;
        test::answerNextModal([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                message = box->text();
            }
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form.cmdExport, Qt::LeftButton);
        QTest::qWait(100); // let anything the export let through arrive

        QVERIFY(exportRunning);
        QVERIFY(clock.elapsed() >= 500);
        QCOMPARE(message, QString("No Excel file is open"));
        QVERIFY(form.isVisible());
        QCOMPARE(form.state(), DigitizerState{});
        QVERIFY(form.lblMsg1[0]->isHidden());
    }
};

QTEST_MAIN(ExportInputTest)
#include "export_input_test.moc"
