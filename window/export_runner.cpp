// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_runner.h"

#include "input_blocker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace quillmark {
namespace {

int millisecondsUntil(ExportJob::Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - ExportJob::Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

} // namespace

ExportReport runExportTakingNoInput(const ExportSettings& settings,
                                    std::vector<CapturedPoint> points) {
    const InputBlocker blocker;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<ExportReport> report;
    {
        // The loop outlives the job, which stops calling back before it goes; the timers go
        // before the job they act on.
        QEventLoop loop;
        ExportJob job(settings, std::move(points), [&loop] {
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        QObject timers;
        // Precise: a coarse timer may fire a twentieth early.
        QTimer::singleShot(millisecondsUntil(job.deadline()), Qt::PreciseTimer, &timers,
                           [&job] { job.abort(); });
        QTimer::singleShot(millisecondsUntil(job.deadline() + kAbortGrace), Qt::PreciseTimer,
                           &timers, [&loop] { loop.quit(); });
        if (!job.waitUntil(ExportJob::Clock::now())) {
            loop.exec();
        }
        report = job.waitUntil(ExportJob::Clock::now());
    }
    QApplication::restoreOverrideCursor();
    return report.value_or(ExportReport{ExportOutcome::NoAnswer, {}, {}});
}

void showExportFailure(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QString(),
                    QCoreApplication::translate("Form1", "No Excel file is open"), QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace quillmark
