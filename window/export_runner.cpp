// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_runner.h"

#include "input_blocker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace quillmark {

ExportRunner::ExportRunner() {
    worker_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &ExportRunner::finish);
}

ExportRunner::~ExportRunner() {
    if (blocker_) {
        QApplication::restoreOverrideCursor();
    }
}

void ExportRunner::start(const ExportSettings& settings, std::vector<CapturedPoint> points,
                         std::function<void(const ExportReport&)> ended) {
    blocker_ = std::make_unique<InputBlocker>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ended_ = std::move(ended);
    watcher_.setFuture(QtConcurrent::run(&worker_, [settings, points = std::move(points)] {
        return exportToActiveSheet(settings, points);
    }));
}

void ExportRunner::finish() {
    const ExportReport report = watcher_.result();
    blocker_.reset();
    QApplication::restoreOverrideCursor();
    // Taken out first: the window's action it carries ends when it goes, after the call.
    const auto ended = std::exchange(ended_, nullptr);
    ended(report);
}

void showExportFailure(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QString(),
                    QCoreApplication::translate("Form1", "No Excel file is open"), QMessageBox::Ok,
                    parent);
    box.exec();
}

} // namespace quillmark
