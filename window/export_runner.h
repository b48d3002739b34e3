// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Runs the spreadsheet export without freezing the window's painting.

#include "export_report.h"
#include "spreadsheet_export.h"

class QWidget;

namespace quillmark {

// The export blocks on the office, so it runs on a worker thread while the window keeps
// painting but drops all input from the user, exactly as if the call were made in place. The
// window ends the export at its time limit, so that the user gets the window back in time.
ExportReport runExportTakingNoInput(const ExportSettings& settings,
                                    std::vector<CapturedPoint> points);

// The one message for every failed export: critical icon, one OK button, and no caption of
// its own, so the box carries the application's name.
void showExportFailure(QWidget* parent);

} // namespace quillmark
