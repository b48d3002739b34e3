// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_report.h"

#include <charconv>
#include <system_error>

namespace quillmark {
namespace {

void appendNumber(std::string& text, double value) {
    // Enough for the longest shortest form of a double, "-2.2250738585072014e-308".
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error == std::errc{}) {
        text.append(buffer, end);
    }
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::string failureText(const ExportReport& report) {
    switch (report.outcome) {
    case ExportOutcome::Written:
        break;
    case ExportOutcome::NoOffice:
        return "No LibreOffice of yours is running: open a spreadsheet in LibreOffice Calc and "
               "export again.";
    case ExportOutcome::Sandboxed:
        return "Your LibreOffice runs in a sandbox Quillmark cannot reach: install your "
               "distribution's LibreOffice.";
    case ExportOutcome::NotSpreadsheet:
        return "The current LibreOffice document is not a spreadsheet: bring a spreadsheet to "
               "the front in LibreOffice Calc and export again.";
    case ExportOutcome::ReadOnly:
        return "Nothing was written: " + quoted(report.document) +
               " is open read-only. Choose Edit Document in LibreOffice, or open another "
               "spreadsheet, and export again.";
    case ExportOutcome::SheetProtected:
        return "Nothing was written: sheet " + quoted(report.sheet) + " of " +
               quoted(report.document) +
               " is protected. Unprotect it (Tools > Protect Sheet) or choose another sheet, "
               "and export again.";
    case ExportOutcome::NoAnswer:
        return "LibreOffice did not answer in time: close any dialog open in LibreOffice, wait "
               "until it responds, and export again.";
    case ExportOutcome::ForeignPipe:
        return "Nothing was sent: the LibreOffice pipe belongs to another user of this "
               "computer. Ask your administrator to remove it, then export again.";
    case ExportOutcome::ConnectionLost:
        return "LibreOffice broke off the export: check the spreadsheet in LibreOffice and "
               "export again.";
    }
    return {};
}

} // namespace

std::string pointsAsTabSeparated(const std::vector<CapturedPoint>& points) {
    std::string text = "x\ty\n";
    for (const CapturedPoint& point : points) {
        appendNumber(text, point.x);
        text += '\t';
        appendNumber(text, point.y);
        text += '\n';
    }
    return text;
}

Effects reportExport(const ExportReport& report, const std::vector<CapturedPoint>& points) {
    if (report.outcome == ExportOutcome::Written) {
        const std::string count =
            std::to_string(points.size()) + (points.size() == 1 ? " point" : " points");
        return {ShowHint{"Wrote " + count + " into " + quoted(report.document) + ", sheet " +
                         quoted(report.sheet) + "."}};
    }
    Effects effects;
    if (points.empty()) {
        effects.push_back(ShowHint{failureText(report)});
    } else {
        effects.push_back(ShowHint{failureText(report) +
                                   " The points are on the clipboard: paste them into any "
                                   "spreadsheet."});
        effects.push_back(CopyToClipboard{pointsAsTabSeparated(points)});
    }
    effects.push_back(ShowExportFailure{});
    return effects;
}

} // namespace quillmark
