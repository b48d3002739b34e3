// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What an export into the spreadsheet did, and what the window shows and keeps for the user.

#include "actions.h"
#include "effects.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// How an export ended. Every outcome but Written shows the one failure message.
enum class ExportOutcome {
    Written,
    NoOffice,       // no LibreOffice of this user runs, so none was asked to accept the pipe
    Sandboxed,      // the user's LibreOffice runs in a sandbox out of reach (a root, a /tmp or a
                    // network of its own): nothing was started or sent
    NoSpreadsheet,  // the office has no document open (at most the Start Center)
    NotSpreadsheet, // the current document is not a spreadsheet
    NoActiveSheet,  // the current spreadsheet shows no sheet, as in its print preview
    ReadOnly,       // the spreadsheet is open read-only: nothing was written
    SheetProtected, // the active sheet is protected: nothing was written
    CellEditOpen,   // the user is typing into a cell the export would write: nothing was written
    NoAnswer,       // the office did not answer within the export's time limit
    ForeignPipe,    // the pipe's socket belongs to another user: nothing was sent
    ConnectionLost, // the office broke the link or refused a call in the middle of the export

    // Which spreadsheet the user works in.
    ChartEditOpen,    // a chart in the spreadsheet is being edited in place: nothing was written
    SeveralOffices,   // several LibreOffice programs run and none is plainly the one the user works
                      // in: nothing was sent
    OfficesElsewhere, // as SeveralOffices, where none shows windows on the program's display

    // Faults of this installation or of the program itself, not of the office: nothing was
    // sent, or the export ended on an error of its own.
    NoOfficeModule, // the module that holds the calls into the office is missing or does not load
    BadAddress,     // the office's pipe address the program was given does not parse
    ProgramFault,   // an error inside the program ended the export
};

// The outcome of one export with the names the user knows the target by.
struct ExportReport {
    ExportOutcome outcome = ExportOutcome::NoOffice;
    std::string document; // the title of the document, where it was reached
    std::string sheet;    // the name of the active sheet, where it was reached
    // Rows 1 to rowsWritten hold what the export wrote into both their cells; a failure may
    // have left the x value of the next row too.
    int rowsWritten = 0;
    bool operator==(const ExportReport&) const = default;
};

// The points as a spreadsheet copies cells: a line "x<TAB>y", then one line per point in
// capture order, each number in the text the value boxes show it in (numberToText, the user's
// decimal separator), so that a spreadsheet pasting by the user's locale reads them as the
// numbers the user saw. Every line ends with "\n".
[[nodiscard]] std::string pointsAsTabSeparated(const std::vector<CapturedPoint>& points,
                                               std::string_view decimalSeparator);

// The status line's text for the outcome: what happened, then what the user can do.
[[nodiscard]] std::string exportStatusText(const ExportReport& report, std::size_t pointCount);

// What the window does after an export, in order: the status line says what happened; after
// a failure the points go to the clipboard, if there are any, and the failure message shows.
// A successful export leaves the clipboard alone.
[[nodiscard]] Effects reportExport(const ExportReport& report,
                                   const std::vector<CapturedPoint>& points,
                                   std::string_view decimalSeparator);

// The sentence the status line adds after a failure when the points went to the clipboard.
inline constexpr std::string_view kPointsOnClipboard = " The points are on the clipboard.";

} // namespace quillmark
