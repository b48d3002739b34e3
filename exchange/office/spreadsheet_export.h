// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Writes captured pairs into the active sheet of a LibreOffice Calc that is already running.

#include "actions.h"
#include "export_report.h"
#include "export_settings.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quillmark {

// After the time limit, how long an aborted export may take to come back. Aborting ends every
// wait of the export, so this is only a safety margin.
inline constexpr std::chrono::milliseconds kAbortGrace{400};

// One export on a thread of its own, which the thread that started it ends at the time limit.
//
// Row 1 gets the texts "x" and "y", row k + 1 the k-th point's x and y as numbers, one cell
// at a time, and nothing else is touched. When nothing listens on the pipe, a running office
// of this user is asked to accept it; an office is never started, and one in a sandbox out of
// reach is never asked (the export then fails with Sandboxed). A read-only document or a
// protected sheet fails before the first write; any later failure ends the writes, and cells
// already written stay. The calls into the office are made by the office module, which the
// first export loads; without it the export fails with NoOffice before it looks for one.
class ExportJob {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the export; finished, if given, is called on the export's thread once it has
    // ended (and never after this job is gone).
    ExportJob(ExportSettings settings, std::vector<CapturedPoint> points,
              std::function<void()> finished = {});
    // Aborts an export still running and lets it go after kAbortGrace, or at the latest
    // kAbortGrace after the time limit.
    ~ExportJob();
    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    // The start plus the time limit.
    [[nodiscard]] Clock::time_point deadline() const;
    // Ends the export at once, from any thread: it fails with NoAnswer unless it has ended.
    void abort();
    // The report, once the export has ended; waits for it until the time given.
    [[nodiscard]] std::optional<ExportReport> waitUntil(Clock::time_point until);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread worker_;
};

// Runs one export and blocks the caller until it has ended: at the latest after the time
// limit plus kAbortGrace. Safe from any thread; never throws.
[[nodiscard]] ExportReport exportToActiveSheet(const ExportSettings& settings,
                                               const std::vector<CapturedPoint>& points);

} // namespace quillmark
