// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Which of the user's running offices an export asks, and on which pipe.

#include "export_report.h"
#include "export_settings.h"
#include "office_discovery.h"
#include "window_stacking.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace quillmark {

class ExportAbort;

// The offices the export may ask, and the pipe it uses.
struct Target {
    std::vector<RunningOffice> offices;
    std::string pipeName;
    pid_t peer = 0; // when the pipe must be the chosen office's own
};

// With one office of this user nothing is chosen. With several, only the one the user worked
// in last is asked (officeWorkedInLast, from the windows of the program's display), on the
// export's pipe where that office already holds it and otherwise on a name of that office's
// own: the pipe an earlier export left with another office must not take the points there.
// Fails with SeveralOffices or OfficesElsewhere where no office is plainly the user's, and with
// NoAnswer when the abort or the deadline comes first.
[[nodiscard]] std::variant<Target, ExportOutcome>
targetOf(const ExportSettings& settings, const std::string& pipeName, ExportAbort& abort,
         std::chrono::steady_clock::time_point deadline);

// Of several offices that may be asked, the one the user worked in last, from the windows of
// the display this program runs on (nullopt where it cannot be queried) and its name
// (display). An office with windows on this display beats every other; among those, one with
// a spreadsheet window beats one without, and the one whose window is highest wins where the
// window manager keeps the order. An office started on another display ranks with a headless
// one, below those. Between offices that rank alike, the one that already holds the export's
// pipe (holder) does. Where that cannot be told, the outcome that says why: OfficesElsewhere
// when none of the offices that rank first is on this display, SeveralOffices otherwise; then
// the export writes nowhere rather than into a document the user is not looking at.
[[nodiscard]] std::variant<std::size_t, ExportOutcome>
officeWorkedInLast(const std::vector<RunningOffice>& offices,
                   const std::optional<DisplayWindows>& windows, std::string_view display,
                   std::optional<std::size_t> holder);

} // namespace quillmark
