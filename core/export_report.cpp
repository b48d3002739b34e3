// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_report.h"

#include "number_text.h"

namespace quillmark {
namespace {

// Words the outcome of an export for the status line and lists the window effects that follow from
// it. reportExport asks exportStatusText for the sentence; that function words a success itself
// and hands any other outcome to failureText. After a failure with points, reportExport also adds
// their tab-separated text for the clipboard. The functions keep no state and touch neither window
// nor clipboard: they return text or effects for the caller to carry out.
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// "2 of 4 rows": the rows written in full, of the heading row and one row per point.
std::string rowsOf(const ExportReport& report, std::size_t pointCount) {
    // The added 1 is the heading row: 3 points and rowsWritten 2 give "2 of 4 rows", the heading
    // and the first point. A row with only its x value in place is not counted.
    return std::to_string(report.rowsWritten) + " of " + std::to_string(pointCount + 1) + " rows";
}

// Each text says what happened, then what to do; each fits the status line at the window's
// width with the clipboard sentence after it.
std::string failureText(const ExportReport& report, std::size_t pointCount) {
    // The heading counts as a row, so rowsWritten 1 is already a partial export although no point
    // has arrived. Only NoAnswer, ConnectionLost and ProgramFault read this.
    const bool partly = report.rowsWritten > 0;
    switch (report.outcome) {
    case ExportOutcome::Written:
        break;
    case ExportOutcome::NoOffice:
        return "LibreOffice is not running: open a spreadsheet in LibreOffice Calc and export "
               "again.";
    case ExportOutcome::NoSpreadsheet:
        return "No spreadsheet is open in LibreOffice: open one in LibreOffice Calc and export "
               "again.";
    case ExportOutcome::Sandboxed:
        return "Your LibreOffice runs in a sandbox Quillmark cannot reach: start it outside the "
               "sandbox and export again.";
    case ExportOutcome::NotSpreadsheet:
        // The parentheses are needed because + binds tighter than ?:. Without them the rest of the
        // sentence would join only the quoted title, and an empty title would give just "The
        // current document".
        return (report.document.empty() ? "The current document" : quoted(report.document)) +
               " is not a spreadsheet: bring a spreadsheet to the front in LibreOffice and "
               "export again.";
    case ExportOutcome::NoActiveSheet:
        return quoted(report.document) +
               " shows no sheet: close its print preview in LibreOffice and export again.";
    case ExportOutcome::ReadOnly:
        return "Nothing was written: " + quoted(report.document) +
               " is read-only. Choose Edit Document in LibreOffice and export again.";
    case ExportOutcome::SheetProtected:
        return "Nothing was written: sheet " + quoted(report.sheet) +
               " is protected. Unprotect it (Tools > Protect Sheet) and export again.";
    case ExportOutcome::CellEditOpen:
        return "Nothing was written: a cell of " + quoted(report.document) +
               " is being edited. Finish or cancel it in Calc (Enter or Esc) and export again.";
    case ExportOutcome::NoAnswer:
        if (partly) {
            return "LibreOffice stopped answering after " + rowsOf(report, pointCount) +
                   ": export again to write all rows.";
        }
        // No full row was written, but the heading's x cell may be, so this text does not claim
        // that nothing was written.
        return "LibreOffice did not answer in time: close its open dialogs and export again.";
    case ExportOutcome::ForeignPipe:
        return "Nothing was sent: the LibreOffice pipe belongs to another user. Ask your "
               "administrator to remove it.";
    case ExportOutcome::ConnectionLost:
        if (partly) {
            return "LibreOffice broke off after " + rowsOf(report, pointCount) +
                   ": check the spreadsheet and export again to write all rows.";
        }
        return "LibreOffice broke off the export: check the spreadsheet and export again.";
    case ExportOutcome::ChartEditOpen:
        return "Nothing was written: a chart in " + quoted(report.document) +
               " is being edited. Leave the chart with Esc in Calc and export again.";
    case ExportOutcome::SeveralOffices:
        return "Two LibreOffice programs are running: nothing was written, as Quillmark cannot "
               "tell which you use. Close one and export again.";
    case ExportOutcome::OfficesElsewhere:
        return "LibreOffice runs on other displays than Quillmark's: nothing was written. Open "
               "your "
               "spreadsheet on this one and export again.";
    case ExportOutcome::NoOfficeModule:
        return "Quillmark's LibreOffice module is missing or broken: reinstall Quillmark and "
               "export again.";
    case ExportOutcome::BadAddress:
        return "Quillmark's address for LibreOffice is not valid: reinstall Quillmark and export "
               "again.";
    case ExportOutcome::ProgramFault:
        if (partly) {
            return "Quillmark failed after " + rowsOf(report, pointCount) +
                   ": check the spreadsheet, export again and report the fault if it recurs.";
        }
        return "Quillmark failed in the export: export again, and report the fault if it "
               "recurs.";
    }
    // Reached for Written, which exportStatusText words before it calls here, and for a value
    // outside the enumeration.
    return {};
}

} // namespace

// The point (1.5, 2) with the separator "," gives "x\ty\n1,5\t2\n"; no points give the heading
// line alone. The numbers keep up to 15 significant digits and are not rounded to thousandths as
// the live readout is.
std::string pointsAsTabSeparated(const std::vector<CapturedPoint>& points,
                                 std::string_view decimalSeparator) {
    std::string text = "x\ty\n";
    for (const CapturedPoint& point : points) {
        // The value boxes' own text of each number: what the user saw is what is pasted.
        text += numberToText(point.x, decimalSeparator);
        text += '\t';
        text += numberToText(point.y, decimalSeparator);
        text += '\n';
    }
    return text;
}

std::string exportStatusText(const ExportReport& report, std::size_t pointCount) {
    if (report.outcome == ExportOutcome::Written) {
        const std::string count =
            std::to_string(pointCount) + (pointCount == 1 ? " point" : " points");
        // The sentence counts points, not rowsWritten, which would include the heading.
        return "Wrote " + count + " into " + quoted(report.document) + ", sheet " +
               quoted(report.sheet) + ".";
    }
    return failureText(report, pointCount);
}

Effects reportExport(const ExportReport& report, const std::vector<CapturedPoint>& points,
                     std::string_view decimalSeparator) {
    const std::string status = exportStatusText(report, points.size());
    if (report.outcome == ExportOutcome::Written) {
        return {ShowHint{status}};
    }
    Effects effects;
    // Without points there would be only a heading to copy, so the user's clipboard is left as it
    // is and the status does not mention it.
    if (points.empty()) {
        effects.push_back(ShowHint{status});
    } else {
        // The added sentence brings its own leading space. It must stay paired with the copy
        // below, or the status would promise points that are not on the clipboard.
        effects.push_back(ShowHint{status + std::string(kPointsOnClipboard)});
        effects.push_back(CopyToClipboard{pointsAsTabSeparated(points, decimalSeparator)});
    }
    // Added last and for every failure, so that the status text and the copy come before the
    // message the user has to close.
    effects.push_back(ShowExportFailure{});
    return effects;
}

} // namespace quillmark
