// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The export as one step of the document's undo list: one Undo takes all of it back, Redo puts
// it back, the user's earlier steps stay, and an export cut off mid-way leaves no step open
// that would swallow the user's next edit once the next export has run.

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmark::testing {

void PrintTo(const Empty&, std::ostream* out) {
    *out << "(empty)";
}

namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;
using namespace std::chrono_literals;

std::string utf8(const OUString& text) {
    return OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

Reference<css::document::XUndoManager> undoOf(const OfficeClient& client) {
    return Reference<css::document::XUndoManagerSupplier>(client.desktop()->getCurrentComponent(),
                                                          UNO_QUERY_THROW)
        ->getUndoManager();
}

// A cell exactly: its kind, its formula text (the text itself, the number as the office
// writes it, or the formula) and its value.
struct CellState {
    int type = 0;
    std::string formula;
    double value = 0;
    bool operator==(const CellState&) const = default;
};

void PrintTo(const CellState& cell, std::ostream* out) {
    *out << "{type " << cell.type << ", \"" << cell.formula << "\", " << cell.value << "}";
}

// Columns A to D of the first rows.
std::vector<CellState> snapshot(const OfficeClient& client, int rows) {
    const auto sheet = client.currentSheet();
    std::vector<CellState> cells;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 4; ++column) {
            const auto cell = sheet->getCellByPosition(column, row);
            cells.push_back(
                {static_cast<int>(cell->getType()), utf8(cell->getFormula()), cell->getValue()});
        }
    }
    return cells;
}

// The user's data where the export writes: a number, a text, formulas, empty cells, and
// beside it D5, the user's last edit before the export.
void arrange(OfficeClient& client) {
    client.create("scalc");
    const auto sheet = client.currentSheet();
    OfficeClient::write(sheet, 1, 1, 1.5);
    OfficeClient::write(sheet, 1, 2, std::string("user's heading"));
    sheet->getCellByPosition(0, 1)->setFormula(OUString::createFromAscii("=D5*2"));
    sheet->getCellByPosition(1, 100)->setFormula(OUString::createFromAscii("=SUM(A1:A3)"));
    OfficeClient::write(sheet, 101, 1, std::string("last"));
    OfficeClient::write(sheet, 5, 4, 7.0);
}

std::vector<CapturedPoint> pointsFor(int count) {
    std::vector<CapturedPoint> points;
    for (int k = 1; k <= count; ++k) {
        points.push_back({k / 3.0, -1.0 / k});
    }
    return points;
}

TEST(ExportUndo, OneUndoTakesTheWholeExportBackAndRedoPutsItBack) {
    const auto pipe = uniquePipeName("undo");
    Office office(pipe);
    struct Case {
        const char* name;
        int points;
        const char* title;
    };
    // A full store writes 202 cells, twice the office's 100 undo steps.
    const Case cases[] = {
        {"one point", 1, "Quillmark: 1 point"},
        {"a full store", 100, "Quillmark: 100 points"},
    };
    for (const auto& [name, count, title] : cases) {
        SCOPED_TRACE(name);
        std::vector<CellState> before;
        {
            OfficeClient client(pipe);
            arrange(client);
            before = snapshot(client, 102);
        }
        ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), pointsFor(count)).outcome,
                  ExportOutcome::Written);

        OfficeClient client(pipe);
        const auto undo = undoOf(client);
        EXPECT_EQ(utf8(undo->getCurrentUndoActionTitle()), title);
        const auto exported = snapshot(client, 102);
        undo->undo();
        EXPECT_EQ(snapshot(client, 102), before);
        undo->redo();
        EXPECT_EQ(snapshot(client, 102), exported);
        // The user's edit before the export is still in the list, next after the export.
        undo->undo();
        undo->undo();
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 5, 4), CellContent(Empty{}));
    }
}

// Starts this program again to export into the office and kills it once the export has
// written the x value of row 3, so that the office loses the link in the middle of the step.
void exportAndKillTheProgram(const std::string& pipe) {
    int fromChild[2];
    ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fromChild[1], STDOUT_FILENO);
    const std::string option(kExportUntilKilledOption);
    char* const arguments[] = {const_cast<char*>("exporter"), const_cast<char*>(option.c_str()),
                               const_cast<char*>(pipe.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &files, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&files);
    close(fromChild[1]);
    char written = 0;
    const bool midway = spawned == 0 && read(fromChild[0], &written, 1) == 1;
    close(fromChild[0]);
    if (spawned == 0) {
        kill(child, SIGKILL);
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ASSERT_TRUE(midway) << "the exporter did not reach row 3";
}

// How an export of the points (1, 2), (3, 4), (5, 6) is cut off between its first and its last
// cell.
enum class BreakOff { ProgramKilled, OfficeStoppedPastTheTimeLimit };

TEST(ExportUndo, ABrokenExportsStepIsClosedOnResumeOrByTheNextExport) {
    struct Case {
        const char* name;
        BreakOff breakOff;
        // The abort sent the step's end before it cut the link, and the resumed office read it.
        bool closedOnResume;
    };
    const Case cases[] = {
        {"the program killed mid-export", BreakOff::ProgramKilled, false},
        {"the office stopped until the time limit passed", BreakOff::OfficeStoppedPastTheTimeLimit,
         true},
    };
    for (const auto& [name, breakOff, closedOnResume] : cases) {
        SCOPED_TRACE(name);
        const auto pipe = uniquePipeName("undo_broken");
        Office office(pipe);
        std::vector<CellState> before;
        {
            OfficeClient client(pipe);
            arrange(client);
            before = snapshot(client, 6);
        }
        if (breakOff == BreakOff::ProgramKilled) {
            exportAndKillTheProgram(pipe);
        } else {
            auto settings = exportSettingsFor(pipe);
            settings.afterCellWritten = [&](int row, int column) {
                if (row == 3 && column == 1) {
                    office.stop();
                }
            };
            EXPECT_EQ(exportToActiveSheet(settings, {{1, 2}, {3, 4}, {5, 6}}).outcome,
                      ExportOutcome::NoAnswer);
            office.signal(SIGCONT);
        }
        std::vector<CellState> broken;
        {
            // A step left open refuses Undo.
            OfficeClient client(pipe);
            const auto undo = undoOf(client);
            const auto limit = std::chrono::steady_clock::now() + 10s;
            while (closedOnResume && !undo->isUndoPossible() &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(50ms);
            }
            EXPECT_EQ(undo->isUndoPossible(), closedOnResume);
            if (closedOnResume) {
                EXPECT_EQ(utf8(undo->getCurrentUndoActionTitle()), "Quillmark: 3 points");
                // The y value of row 3 was on its way when the office stopped: it lands, and
                // inside the step, before the step's end that the abort sent after it.
                EXPECT_EQ(OfficeClient::read(client.currentSheet(), 3, 2), CellContent(4.0));
                undo->undo();
                EXPECT_EQ(snapshot(client, 6), before) << "a write landed after the step closed";
                undo->redo();
            }
            broken = snapshot(client, 6);
            EXPECT_EQ(OfficeClient::read(client.currentSheet(), 3, 1), CellContent(3.0))
                << "what the broken export wrote stays";
        }

        ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), pointsFor(4)).outcome,
                  ExportOutcome::Written);
        OfficeClient client(pipe);
        const auto undo = undoOf(client);
        // The user's next edit is a step of its own again.
        OfficeClient::write(client.currentSheet(), 8, 4, std::string("next edit"));
        undo->undo();
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 8, 4), CellContent(Empty{}));
        EXPECT_EQ(utf8(undo->getCurrentUndoActionTitle()), "Quillmark: 4 points");
        undo->undo();
        EXPECT_EQ(snapshot(client, 6), broken);
        EXPECT_EQ(utf8(undo->getCurrentUndoActionTitle()), "Quillmark: 3 points");
        undo->undo();
        undo->undo();
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 5, 4), CellContent(Empty{}))
            << "the user's edit before the broken export";
    }
}

} // namespace
} // namespace quillmark::testing
