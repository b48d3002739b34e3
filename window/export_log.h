// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The export's record for a maintainer: Qt's logging category "quillmark.export".

#include "export_settings.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcExport)

namespace quillmark {

// The settings with each step of the export logged as a debug message of "quillmark.export",
// unless they bring a recorder of their own. The category is off unless the user turns it on
// (QT_LOGGING_RULES="quillmark.export.debug=true"), so users see nothing otherwise.
ExportSettings withExportLog(ExportSettings settings);

} // namespace quillmark
