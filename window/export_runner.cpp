// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_runner.h"

#include "busy_wait.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace quillmark {

// Runs one export on a single-thread pool; the watcher's finished signal then brings control back
// to finish(), which hands over the report.
ExportRunner::ExportRunner() {
    worker_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &ExportRunner::finish);
}

ExportRunner::~ExportRunner() = default;

void ExportRunner::start(const ExportSettings& settings, std::vector<CapturedPoint> points,
                         std::function<void(const ExportReport&)> ended) {
    wait_ = std::make_unique<BusyWait>(Qt::WaitCursor);
    ended_ = std::move(ended);
    // The task owns its settings and points, so the worker reads nothing the window may change.
    watcher_.setFuture(QtConcurrent::run(&worker_, [settings, points = std::move(points)] {
        return exportToActiveSheet(settings, points);
    }));
}

void ExportRunner::finish() {
    const ExportReport report = watcher_.result();
    // Input must come back before the callback, which may open a message box.
    wait_.reset();
    endWith(ended_, report);
}

} // namespace quillmark
