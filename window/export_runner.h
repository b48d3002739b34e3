// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Runs the spreadsheet export off the window's thread and hands its report back to the window.

#include "export_report.h"
#include "spreadsheet_export.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

namespace quillmark {

class BusyWait;

// The export blocks on the office, so it runs on a worker while the window keeps painting and
// drops the user's input, as if the call were made in place; the window's own event loop
// goes on, so nothing waits inside a handler of the window. The export keeps to its own time
// limit (exportToActiveSheet), so that the user gets the window back in time.
class ExportRunner : public QObject {
    Q_OBJECT
public:
    ExportRunner();
    // Waits for an export still under way, which ends within its bound; its report is dropped.
    ~ExportRunner() override;
    ExportRunner(const ExportRunner&) = delete;
    ExportRunner& operator=(const ExportRunner&) = delete;

    // Starts the export; from now until ended is called, on this thread and with the report,
    // the window drops the user's input and shows the wait cursor. One export at a time.
    void start(const ExportSettings& settings, std::vector<CapturedPoint> points,
               std::function<void(const ExportReport&)> ended);

private:
    void finish();

    QThreadPool worker_; // first in, last out: it waits for its export when the runner goes
    QFutureWatcher<ExportReport> watcher_;
    std::unique_ptr<BusyWait> wait_;
    std::function<void(const ExportReport&)> ended_;
};

} // namespace quillmark
