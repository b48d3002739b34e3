// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_log.h"

#include <QByteArrayView>

#include <string_view>

// Warnings and above only by default, and the export logs none: silent unless asked for.
Q_LOGGING_CATEGORY(lcExport, "quillmark.export", QtWarningMsg)

namespace quillmark {
namespace {

// Called on the export's thread, which Qt's logging allows.
void logStep(std::string_view step, std::string_view detail) {
    qCDebug(lcExport).noquote() << QString::fromUtf8(QByteArrayView(step.data(), step.size()))
                                << "-"
                                << QString::fromUtf8(QByteArrayView(detail.data(), detail.size()));
}

} // namespace

ExportSettings withExportLog(ExportSettings settings) {
    if (!settings.recordStep) {
        settings.recordStep = logStep;
    }
    return settings;
}

} // namespace quillmark
