// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_report.h"
#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillmark {
namespace {

// The picture area as the window opens, in twips.
const PictureArea kArea{4200, 120, 12375, 10335};

// Returns the text of the first SetValueText for the axis and ignores later ones. When there is
// none, the bracketed fallback can equal no expected number, so the comparison in the test fails
// with a message that tells what was missing.
std::string valueText(const Effects& effects, Axis axis) {
    for (const Effect& effect : effects) {
        // get_if gives null when the effect holds another alternative, so the null check has to
        // come before the axis is read.
        if (const auto* set = std::get_if<SetValueText>(&effect); set && set->axis == axis) {
            return set->text;
        }
    }
    return "(no value text)";
}

// Works as valueText does, for the first CopyToClipboard. An empty text that was copied comes back
// as "", which stays distinct from the fallback for nothing copied.
std::string clipboardOf(const Effects& effects) {
    for (const Effect& effect : effects) {
        if (const auto* copy = std::get_if<CopyToClipboard>(&effect)) {
            return copy->text;
        }
    }
    return "(nothing copied)";
}

// Each case is checked twice: against a literal text, which pins the exact characters, and against
// a text built from numberToText, which ties the rows to the form of the value boxes. A change of
// number format breaks the literals; a row built some other way breaks the second check as well.
TEST(PointsAsTabSeparated, EachNumberInTheValueBoxesTextInTheUsersForm) {
    struct Case {
        std::string name;
        std::vector<CapturedPoint> points;
        std::string separator;
        std::string expected;
    };
    // The separator replaces the decimal point and nothing else: tabs part the columns, and the
    // heading row is there even with no points. In the widened case 3.333333432674408 has 16
    // significant digits, so the last one rounds away and leaves 3.33333343267441. In the last
    // case zeros of both signs stand in both columns, and each must come out as a plain 0.
    const Case cases[] = {
        {"no points: the headings alone", {}, ",", "x\ty\n"},
        {"whole and decimal numbers",
         {{2, 35.25}, {-0.5, 100}},
         ".",
         "x\ty\n2\t35.25\n-0.5\t100\n"},
        {"a decimal comma", {{2, 35.25}, {-0.5, 100}}, ",", "x\ty\n2\t35,25\n-0,5\t100\n"},
        {"a single-precision value widened, to 15 significant digits",
         {{3.333333432674408, 0.1}},
         ",",
         "x\ty\n3,33333343267441\t0,1\n"},
        {"extremes in exponent form",
         {{1.7976931348623157e308, 4.9406564584124654e-324}, {-2.5e-300, 1e21}},
         ",",
         "x\ty\n1,79769313486232E+308\t4,94065645841247E-324\n-2,5E-300\t1E+21\n"},
        {"negative zero as the value box shows it",
         {{-0.0, 0.0}, {0.0, -0.0}},
         ".",
         "x\ty\n0\t0\n0\t0\n"},
    };
    for (const auto& [name, points, separator, expected] : cases) {
        SCOPED_TRACE(name);
        const std::string text = pointsAsTabSeparated(points, separator);
        EXPECT_EQ(text, expected);
        // Line by line, each number is the text numberToText gives the value boxes.
        std::string want = "x\ty\n";
        // Starts from the heading row already in want, so an empty list of points still has to
        // give "x\ty\n".
        for (const CapturedPoint& point : points) {
            want +=
                numberToText(point.x, separator) + "\t" + numberToText(point.y, separator) + "\n";
        }
        EXPECT_EQ(text, want);
    }
}

// A captured zero of either sign, through the press and a failed export as the user meets
// them: what the value boxes show is what the clipboard carries.
TEST(PointsAsTabSeparated, TheValueBoxesAndTheClipboardAgreeAfterAPress) {
    struct Case {
        std::string name;
        RangeTexts ranges;
        PicturePoint press; // with the corners at (300, 300) and (3300, 2300)
        std::string x, y;   // both boxes' texts, and the clipboard's
    };
    // The frame spans 3000 twips across and 2000 down, and y grows upwards from the second corner.
    // In the last case x is (400 - 300) / 3000 of the range 0 to 1, which in single precision
    // widens to 0.0333333350718021, and y is (2300 - 1800) / 2000 of 100, which is 25. The cases
    // with -0 press outside the frame or use a range of no width, where a zero could come out with
    // a minus sign.
    const Case cases[] = {
        {"y from -0 to 0, pressed below the frame", {"0", "10", "-0", "0"}, {1800, 2800}, "5", "0"},
        {"y from -0 to 0, pressed above it", {"0", "10", "-0", "0"}, {1800, 100}, "5", "0"},
        {"x from -0 to -0", {"-0", "-0", "0", "1"}, {3600, 2300}, "0", "0"},
        {"a decimal comma", {"0", "1", "0", "100"}, {400, 1800}, "0,0333333350718021", "25"},
    };
    for (const auto& [name, ranges, at, x, y] : cases) {
        SCOPED_TRACE(name);
        // A fresh state for each case, so that no corner, range or captured point carries over
        // into the next one.
        DigitizerState state;
        // The steps must run in this order: margines, the two presses that set the corners,
        // collectData with the range texts, and only then the press whose effects are examined.
        // The same presses in another order would not be read as corners and point.
        margines(state);
        pressPicture(state, PressInput{{300, 300}, {}, kArea, ","});
        pressPicture(state, PressInput{{3300, 2300}, {}, kArea, ","});
        collectData(state, ranges);
        const Effects shown = pressPicture(state, PressInput{at, {}, kArea, ","});
        EXPECT_EQ(valueText(shown, Axis::X), x);
        EXPECT_EQ(valueText(shown, Axis::Y), y);
        // NoOffice is used because a failed export with points is what puts them on the clipboard.
        // The expected text has a single row, so the two corner presses must not count as captured
        // points.
        EXPECT_EQ(clipboardOf(
                      reportExport({ExportOutcome::NoOffice, "", ""}, capturedPoints(state), ",")),
                  "x\ty\n" + x + "\t" + y + "\n");
    }
}

// Whole effect lists are compared, so a missing, extra or misplaced effect fails a case as surely
// as a wrong text. A written export gives the hint alone; a failure gives the hint, then the
// clipboard copy if there are points, then ShowExportFailure.
TEST(ReportExport, StatusLineThenClipboardThenTheOneMessage) {
    const std::vector<CapturedPoint> two = {{1, 2.5}, {3, 4}};
    // Held as a std::string so that + can join it to the literals in the table. It ends the hint
    // in the failure cases that have points, and is absent where there is nothing to copy.
    const std::string onClipboard(kPointsOnClipboard);
    struct Case {
        std::string name;
        ExportReport report;
        std::vector<CapturedPoint> points;
        Effects expected;
    };
    // The number that ends some reports counts rows with the heading row included: 3 rows go with
    // two points written, and a stop after 2 means the headings and one point, shown as "2 of 3
    // rows". NoAnswer appears both with and without a count, since its text differs once rows have
    // been written.
    const Case cases[] = {
        {"written: the status names document and sheet, the clipboard is left alone",
         {ExportOutcome::Written, "Untitled 1", "Sheet1", 3},
         two,
         {ShowHint{"Wrote 2 points into \"Untitled 1\", sheet \"Sheet1\"."}}},
        {"one point written",
         {ExportOutcome::Written, "data.ods", "Run 2", 2},
         {{1, 2}},
         {ShowHint{"Wrote 1 point into \"data.ods\", sheet \"Run 2\"."}}},
        {"no office, points kept on the clipboard with the user's decimal separator",
         {ExportOutcome::NoOffice, "", ""},
         two,
         {ShowHint{"LibreOffice is not running: open a spreadsheet in LibreOffice Calc and "
                   "export again." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"only the Start Center: no spreadsheet is open",
         {ExportOutcome::NoSpreadsheet, "", ""},
         {},
         {ShowHint{"No spreadsheet is open in LibreOffice: open one in LibreOffice Calc and "
                   "export again."},
          ShowExportFailure{}}},
        {"a sandboxed office says what the user can do, points kept on the clipboard",
         {ExportOutcome::Sandboxed, "", ""},
         two,
         {ShowHint{"Your LibreOffice runs in a sandbox Quillmark cannot reach: start it outside "
                   "the sandbox and export again." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"several offices, none plainly the user's: nothing written, points on the clipboard",
         {ExportOutcome::SeveralOffices, "", ""},
         two,
         {ShowHint{"Two LibreOffice programs are running: nothing was written, as Quillmark "
                   "cannot tell which you use. Close one and export again." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"several offices, none on this display: the text says so",
         {ExportOutcome::OfficesElsewhere, "", ""},
         {},
         {ShowHint{"LibreOffice runs on other displays than Quillmark's: nothing was written. "
                   "Open your spreadsheet on this one and export again."},
          ShowExportFailure{}}},
        {"a failure with no points leaves the clipboard alone",
         {ExportOutcome::NoAnswer, "", ""},
         {},
         {ShowHint{"LibreOffice did not answer in time: close its open dialogs and export again."},
          ShowExportFailure{}}},
        {"a cell edit open names the document",
         {ExportOutcome::CellEditOpen, "Untitled 1", "Sheet1"},
         {},
         {ShowHint{"Nothing was written: a cell of \"Untitled 1\" is being edited. Finish or "
                   "cancel it in Calc (Enter or Esc) and export again."},
          ShowExportFailure{}}},
        {"stopped part-way counts the rows written, the heading row among them",
         {ExportOutcome::NoAnswer, "Untitled 1", "Sheet1", 2},
         two,
         {ShowHint{"LibreOffice stopped answering after 2 of 3 rows: export again to write all "
                   "rows." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"broken off part-way counts the rows written",
         {ExportOutcome::ConnectionLost, "Untitled 1", "Sheet1", 1},
         two,
         {ShowHint{"LibreOffice broke off after 1 of 3 rows: check the spreadsheet and export "
                   "again to write all rows." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"a chart being edited names its spreadsheet and how to leave the chart",
         {ExportOutcome::ChartEditOpen, "Untitled 1", ""},
         {},
         {ShowHint{"Nothing was written: a chart in \"Untitled 1\" is being edited. Leave the "
                   "chart with Esc in Calc and export again."},
          ShowExportFailure{}}},
        {"read-only names the document",
         {ExportOutcome::ReadOnly, "data.ods", "Sheet1"},
         {},
         {ShowHint{"Nothing was written: \"data.ods\" is read-only. Choose Edit Document in "
                   "LibreOffice and export again."},
          ShowExportFailure{}}},
        {"protected names the sheet",
         {ExportOutcome::SheetProtected, "data.ods", "Run 2"},
         {},
         {ShowHint{"Nothing was written: sheet \"Run 2\" is protected. Unprotect it (Tools > "
                   "Protect Sheet) and export again."},
          ShowExportFailure{}}},
        {"a module that does not load is no office that is not running: reinstall",
         {ExportOutcome::NoOfficeModule, "", ""},
         two,
         {ShowHint{"Quillmark's LibreOffice module is missing or broken: reinstall Quillmark and "
                   "export again." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
        {"a fault of the program part-way counts the rows written",
         {ExportOutcome::ProgramFault, "Untitled 1", "Sheet1", 2},
         two,
         {ShowHint{"Quillmark failed after 2 of 3 rows: check the spreadsheet, export again and "
                   "report the fault if it recurs." +
                   onClipboard},
          CopyToClipboard{"x\ty\n1\t2,5\n3\t4\n"}, ShowExportFailure{}}},
    };
    for (const auto& [name, report, points, expected] : cases) {
        SCOPED_TRACE(name);
        // The comma is passed throughout, so the point (1, 2.5) must reach the clipboard as
        // "1\t2,5" while the wording of the hint stays the same.
        EXPECT_EQ(reportExport(report, points, ","), expected);
    }
    // Every failure says something of its own.
    const ExportOutcome failures[] = {
        ExportOutcome::NoOffice,       ExportOutcome::Sandboxed,       ExportOutcome::NoSpreadsheet,
        ExportOutcome::NotSpreadsheet, ExportOutcome::NoActiveSheet,   ExportOutcome::ReadOnly,
        ExportOutcome::SheetProtected, ExportOutcome::CellEditOpen,    ExportOutcome::NoAnswer,
        ExportOutcome::ForeignPipe,    ExportOutcome::ConnectionLost,  ExportOutcome::ChartEditOpen,
        ExportOutcome::NoOfficeModule, ExportOutcome::BadAddress,      ExportOutcome::ProgramFault,
        ExportOutcome::SeveralOffices, ExportOutcome::OfficesElsewhere};
    // Holds the hints seen so far. The list of failures above is kept by hand, so a new outcome is
    // covered here only once it is added there.
    std::vector<std::string> texts;
    for (const ExportOutcome outcome : failures) {
        // Every outcome gets the same document, sheet and empty points, so two hints can differ
        // only through the outcome itself.
        const auto effects = reportExport({outcome, "d", "s"}, {}, ".");
        // With no points there is no clipboard copy, which leaves the hint and the failure effect.
        // This must be an ASSERT, as front() and back() below are undefined on an empty list.
        ASSERT_EQ(effects.size(), 2u);
        EXPECT_EQ(effects.back(), Effect(ShowExportFailure{}));
        const std::string text = std::get<ShowHint>(effects.front()).text;
        // Counted before the text is added, or each text would find itself. On a failure the
        // repeated text is printed.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
        texts.push_back(text);
    }
}

} // namespace
} // namespace quillmark
