#include "export_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>

#include <memory>

namespace quillmark {
namespace {

// Drops the user's input for as long as it is installed, as a modal box would: a click or a
// key pressed while the office is busy must neither change the digitizer state afterwards
// nor close the window under the running export.
class InputBlocker : public QObject {
public:
    InputBlocker() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

ExportOutcome runExportTakingNoInput(const ExportSettings& settings,
                                     std::vector<CapturedPoint> points) {
    ExportOutcome outcome = ExportOutcome::Failed;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(
        [&settings, &points, &outcome] { outcome = exportToActiveSheet(settings, points); }));
    // The finished signal crosses threads and is queued, so it cannot be lost even when the
    // export ends before the loop starts.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    {
        const InputBlocker blocker;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        worker->start();
        loop.exec();
        worker->wait();
        QApplication::restoreOverrideCursor();
    }
    return outcome;
}

void showExportFailure(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QString(),
                    QCoreApplication::translate("Form1", "No Excel file is open"), QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace quillmark
