#include "export_runner.h"

#include "input_blocker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>

#include <memory>

namespace quillmark {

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
