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
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/syscall.h>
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
    auto points = aHundredPoints();
    points.resize(static_cast<std::size_t>(count));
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

// Starts this program again to export three points (or a full store) into the office and
// kills it right before the export writes the cell at row and column, so that the office loses
// the link in the middle of the step.
void exportAndKillTheProgram(const std::string& pipe, bool fullStore, int row, int column) {
    int fromChild[2];
    ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fromChild[1], STDOUT_FILENO);
    std::string option(kExportUntilKilledOption);
    std::string count = fullStore ? "100" : "3";
    std::string rowText = std::to_string(row);
    std::string columnText = std::to_string(column);
    char* const arguments[] = {const_cast<char*>("exporter"),
                               option.data(),
                               const_cast<char*>(pipe.c_str()),
                               count.data(),
                               rowText.data(),
                               columnText.data(),
                               nullptr};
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
    ASSERT_TRUE(midway) << "the exporter did not reach row " << row << ", column " << column;
}

// The office's end of an export's link, taken into this process while the office is stopped:
// the office's one socket with requests left unread. -1, with the reason, where the office's
// descriptors cannot be taken here.
int officeEndOfTheExport(const Office& office, std::string& why) {
    for (const pid_t program : office.programs()) {
        const int process = static_cast<int>(syscall(SYS_pidfd_open, program, 0));
        if (process < 0) {
            why = std::string("pidfd_open: ") + std::strerror(errno);
            continue;
        }
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(program) + "/fd", error)) {
            std::error_code unreadable;
            if (!std::filesystem::read_symlink(entry.path(), unreadable)
                     .string()
                     .starts_with("socket:")) {
                continue;
            }
            const int taken = static_cast<int>(
                syscall(SYS_pidfd_getfd, process, std::stoi(entry.path().filename().string()), 0));
            if (taken < 0) {
                why = std::string("pidfd_getfd: ") + std::strerror(errno);
                continue;
            }
            int unread = 0;
            if (ioctl(taken, FIONREAD, &unread) == 0 && unread > 0) {
                close(process);
                return taken;
            }
            close(taken);
        }
        close(process);
    }
    if (why.empty()) {
        why = "no socket of the office's holds unread requests";
    }
    return -1;
}

// How an export of the points (1, 2), (3, 4), (5, 6) is cut off between its first and its last
// cell: the program killed before the y value of row 3, or the office stopped while the y value
// of row 3 is on its way.
enum class BreakOff { ProgramKilled, OfficeStoppedPastTheTimeLimit };

// The step of an export cut off half-way is closed without waiting for the next export: by the
// undo guard once the program is gone, by the step's end the abort sent once the stopped office
// resumes. A later export, and the user's edit after it, are steps of their own.
TEST(ExportUndo, ABrokenExportsStepIsClosedByTheGuardOrOnResume) {
    struct Case {
        const char* name;
        BreakOff breakOff;
    };
    const Case cases[] = {
        {"the program killed mid-export", BreakOff::ProgramKilled},
        {"the office stopped until the time limit passed", BreakOff::OfficeStoppedPastTheTimeLimit},
    };
    for (const auto& [name, breakOff] : cases) {
        SCOPED_TRACE(name);
        const auto pipe = uniquePipeName("undo_broken");
        Office office(pipe);
        std::vector<CellState> before;
        {
            OfficeClient client(pipe);
            arrange(client);
            before = snapshot(client, 6);
        }
        // What the export told of its steps, for the message of a step left open.
        std::string steps;
        if (breakOff == BreakOff::ProgramKilled) {
            exportAndKillTheProgram(pipe, false, 3, 2);
        } else {
            auto settings = exportSettingsFor(pipe);
            settings.recordStep = [&steps](std::string_view step, std::string_view detail) {
                steps.append("\n  ").append(step).append(": ").append(detail);
            };
            settings.beforeCellWritten = [&](int row, int column) {
                if (row == 3 && column == 2) {
                    office.stop();
                }
            };
            EXPECT_EQ(exportToActiveSheet(settings, {{1, 2}, {3, 4}, {5, 6}}).outcome,
                      ExportOutcome::NoAnswer);
            // The office must be able to answer the cell it was sent once it resumes: an office
            // whose answer fails ends the link before it reads the step's end behind that cell.
            std::string why;
            if (const int end = officeEndOfTheExport(office, why); end >= 0) {
                pollfd link{end, POLLOUT, 0};
                EXPECT_EQ(poll(&link, 1, 0) >= 0 && (link.revents & (POLLHUP | POLLERR)) != 0,
                          false)
                    << "the office's end of the export's link was hung up before it resumed";
                close(end);
            } else {
                std::cout << "[  NOTE    ] the office's end of the link not checked: " << why
                          << std::endl;
            }
            office.signal(SIGCONT);
        }
        std::vector<CellState> broken;
        {
            // A step left open would refuse Undo.
            OfficeClient client(pipe);
            const auto undo = undoOf(client);
            // Bounded well beyond what the office needs once it runs again, since a machine
            // busy with other offices can hold a resumed one back for seconds.
            const auto limit = std::chrono::steady_clock::now() + 30s;
            while (!undo->isUndoPossible() && std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(50ms);
            }
            if (!undo->isUndoPossible()) {
                std::string titles;
                for (const auto& title : undo->getAllUndoActionTitles()) {
                    titles.append(" \"").append(utf8(title)).append("\"");
                }
                ADD_FAILURE() << "the step was left open; undo list" << titles
                              << (undo->isLocked() ? ", locked" : "")
                              << "; the export's steps:" << steps;
                continue;
            }
            EXPECT_EQ(utf8(undo->getCurrentUndoActionTitle()), "Quillmark: 3 points");
            // The y value of row 3 was on its way when the office stopped: it lands, and inside
            // the step, before the step's end that the abort sent after it.
            if (breakOff == BreakOff::OfficeStoppedPastTheTimeLimit) {
                EXPECT_EQ(OfficeClient::read(client.currentSheet(), 3, 2), CellContent(4.0));
            }
            undo->undo();
            EXPECT_EQ(snapshot(client, 6), before) << "a write landed after the step closed";
            undo->redo();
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

// Runs xdotool on the display of the test's office, as the user's keyboard reaches it, bounded
// in case it waits for a window that never comes. LibreOffice 7.4 joins the document's name and
// its own with " - " in a window's title, 25.2 with an em dash.
void xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"timeout", "20", "xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawnp(&child, "timeout", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string said;
    for (const std::string& argument : arguments) {
        said += " " + argument;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "xdotool" << said << " failed or waited 20 s in vain";
}

// Polls the office through one client until the condition holds; false on timeout.
template <typename Condition> bool waitFor(const std::string& pipe, Condition condition) {
    OfficeClient client(pipe);
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < limit) {
        if (condition(client)) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The program killed at several points of a full store's export, then the user at the keyboard
// of a Calc with windows: types a number into D7, and presses Ctrl+Z twice. The typing is a step of
// its own, and the second Ctrl+Z gives back every cell as it was before the export.
TEST(ExportUndo, AProgramKilledMidExportLeavesTheUserAnUndoThatGivesEveryCellBack) {
    PrivateDisplay display;
    ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
    const auto pipe = uniquePipeName("undo_killed");
    Office office(pipe, {.acceptPipe = true, .display = &display});
    ASSERT_TRUE(waitFor(pipe, [](OfficeClient& client) {
        try {
            return client.currentSheet().is();
        } catch (const css::uno::Exception&) {
            return false;
        }
    }));
    struct Case {
        const char* name;
        int row;
        int column;
    };
    const Case cases[] = {
        {"between the two headings", 1, 2},
        {"half-way, before the x value of row 51", 51, 1},
        {"before the last cell", 101, 2},
    };
    for (const auto& [name, row, column] : cases) {
        SCOPED_TRACE(name);
        std::vector<CellState> before;
        std::string title;
        {
            OfficeClient client(pipe);
            arrange(client);
            before = snapshot(client, 102);
            title = client.currentTitle();
        }
        exportAndKillTheProgram(pipe, true, row, column);
        ASSERT_TRUE(waitFor(pipe, [](OfficeClient& client) {
            return undoOf(client)->isUndoPossible();
        })) << "the killed export's step stayed open";
        {
            OfficeClient client(pipe);
            EXPECT_EQ(utf8(undoOf(client)->getCurrentUndoActionTitle()), "Quillmark: 100 points");
            client.selectCell(7, 4);
        }
        const std::vector<std::string> focus{
            "search",      "--sync", "--name", "^" + title + " (-|\u2014) LibreOffice Calc$",
            "windowfocus", "--sync"};
        auto typing = focus;
        typing.insert(typing.end(), {"type", "77"});
        xdotool(typing);
        auto entering = focus;
        entering.insert(entering.end(), {"key", "Return"});
        xdotool(entering);
        ASSERT_TRUE(waitFor(pipe, [](OfficeClient& client) {
            return OfficeClient::read(client.currentSheet(), 7, 4) == CellContent(77.0);
        }));
        auto undoing = focus;
        undoing.insert(undoing.end(), {"key", "ctrl+z"});
        xdotool(undoing);
        ASSERT_TRUE(waitFor(pipe, [](OfficeClient& client) {
            return OfficeClient::read(client.currentSheet(), 7, 4) == CellContent(Empty{});
        })) << "Ctrl+Z did not take the typing back";
        xdotool(undoing);
        ASSERT_TRUE(waitFor(pipe, [](OfficeClient& client) {
            return OfficeClient::read(client.currentSheet(), 1, 1) == CellContent(1.5);
        })) << "Ctrl+Z did not take the export back";
        OfficeClient client(pipe);
        EXPECT_EQ(snapshot(client, 102), before);
        // The user's own edit before the export is the next step back.
        undoOf(client)->undo();
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 5, 4), CellContent(Empty{}));
    }
}

} // namespace
} // namespace quillmark::testing
