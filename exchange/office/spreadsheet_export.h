// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Writes captured pairs into the active sheet of a LibreOffice Calc that is already running.

#include "actions.h"
#include "export_report.h"
#include "export_settings.h"

#include <vector>

namespace quillmark {

// Runs one export on a thread of its own and blocks the caller until it has ended: the export
// is aborted at the time limit, and one that has not come back a short grace later fails with
// NoAnswer and is left to end on its own. The one place that holds an export to its bound; the
// window calls it on a worker. Safe from any thread; never throws.
//
// Row 1 gets the texts "x" and "y", row k + 1 the k-th point's x and y as numbers, one cell
// at a time, and nothing else is touched. When nothing listens on the pipe, a running office
// of this user is asked to accept it; an office is never started, and one in a sandbox out of
// reach is never asked (the export then fails with Sandboxed). A read-only document or a
// protected sheet fails before the first write; any later failure ends the writes, and cells
// already written stay. The calls into the office are made by the office module, which the
// first export loads; without it the export fails with NoOfficeModule before it looks for one.
[[nodiscard]] ExportReport exportToActiveSheet(const ExportSettings& settings,
                                               const std::vector<CapturedPoint>& points);

} // namespace quillmark
