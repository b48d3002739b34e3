// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The export against a Calc with windows, used through its keyboard as a user does: a cell
// typed into without Enter, which Calc commits when Enter comes over whatever the export wrote
// there, and the Start Center that the last closed window leaves.

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace quillmark::testing {

void PrintTo(const Empty&, std::ostream* out) {
    *out << "(empty)";
}

} // namespace quillmark::testing

namespace quillmark {
void PrintTo(ExportOutcome outcome, std::ostream* out) {
    *out << "outcome " << static_cast<int>(outcome);
}
} // namespace quillmark

namespace quillmark::testing {
namespace {

using css::uno::Reference;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::vector<CapturedPoint> kThreePoints = {
    {3.333333432674408, 0.1}, {-2.5e-300, 1.7976931348623157e308}, {5, -123456.78901234567}};

// Runs xdotool on the display the office shows its windows on, as a user's keyboard would
// reach it. Its --sync waits have no end of their own: a run that has not ended within the
// limit is killed, and the test fails naming what it waited for.
void xdotool(const std::vector<std::string>& arguments, const std::string& awaited) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start xdotool");
    }
    constexpr auto kLimit = 20s;
    const auto limit = Clock::now() + kLimit;
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 || (ended < 0 && errno == EINTR)) {
        if (Clock::now() > limit) {
            ::kill(child, SIGKILL);
            while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
            }
            throw std::runtime_error("waited " + std::to_string(kLimit.count()) + " s for " +
                                     awaited);
        }
        std::this_thread::sleep_for(20ms);
    }
    if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("xdotool failed while waiting for " + awaited);
    }
}

// Gives the keyboard to the window of the document with the title, then presses the keys.
// The office joins the document's title and its own name with " - " (7.4) or an em dash
// (25.2).
void typeInto(const std::string& title, const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"search",      "--sync",
                                       "--name",      "^" + title + " (-|\u2014) LibreOffice Calc$",
                                       "windowfocus", "--sync"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool(arguments,
            "the window \"" + title + " - LibreOffice Calc\" to show and take the keyboard");
}

// Polls the office through one client until the condition holds; on timeout a failure that
// names what was awaited.
template <typename Condition>
::testing::AssertionResult waitFor(const std::string& pipe, const std::string& awaited,
                                   Condition condition) {
    OfficeClient client(pipe);
    constexpr auto kLimit = 20s;
    const auto limit = Clock::now() + kLimit;
    while (Clock::now() < limit) {
        if (condition(client)) {
            return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(50ms);
    }
    return ::testing::AssertionFailure() << "waited " << kLimit.count() << " s for " << awaited;
}

// An office with windows on a display of its own, showing its first spreadsheet.
struct WindowedOffice {
    explicit WindowedOffice(const std::string& pipe)
        : office(pipe, {.acceptPipe = true, .display = &display}),
          settings(exportSettingsFor(pipe)) {
        // The office with windows takes a while to show its first spreadsheet.
        shown = waitFor(pipe, "the office's first spreadsheet", [](OfficeClient& client) {
            try {
                return client.currentSheet().is();
            } catch (const css::uno::Exception&) {
                return false;
            }
        });
    }
    PrivateDisplay display;
    // xdotool reaches the office's display.
    bool displaySet = setenv("DISPLAY", display.name().c_str(), 1) == 0;
    Office office;
    ExportSettings settings;
    ::testing::AssertionResult shown = ::testing::AssertionFailure();
};

TEST(StartCenter, OnlyTheStartCenterIsNoSpreadsheet) {
    const auto pipe = uniquePipeName("start_center");
    WindowedOffice windowed(pipe);
    ASSERT_TRUE(windowed.shown);
    std::string title;
    {
        OfficeClient client(pipe);
        title = client.currentTitle();
    }
    // The user closes the last window; the office stays with its Start Center.
    typeInto(title, {"key", "ctrl+w"});
    ASSERT_TRUE(waitFor(
        pipe, "the Start Center as the office's current component", [](OfficeClient& client) {
            const auto current = client.desktop()->getCurrentComponent();
            return current.is() &&
                   !Reference<css::frame::XModel>(current, css::uno::UNO_QUERY).is();
        }));
    EXPECT_EQ(exportToActiveSheet(windowed.settings, kThreePoints).outcome,
              ExportOutcome::NoSpreadsheet);
}

// A chart opened for editing in the sheet with a double click is
// the office's current document while the edit lasts. The export names the chart edit and
// writes nothing; once the user leaves the chart with Esc, the same export writes.
TEST(ChartEdit, RefusedNamingTheChartUntilTheUserLeavesIt) {
    const auto pipe = uniquePipeName("chart_edit");
    WindowedOffice windowed(pipe);
    ASSERT_TRUE(windowed.shown);
    std::string title;
    {
        OfficeClient client(pipe);
        client.create("scalc");
        title = client.currentTitle();
        const auto sheet = client.currentSheet();
        for (int row = 1; row <= 3; ++row) {
            OfficeClient::write(sheet, row, 4, double(row));
        }
        const Reference<css::table::XTableChartsSupplier> charts(sheet, css::uno::UNO_QUERY_THROW);
        const css::table::CellRangeAddress range(0, 3, 0, 3, 2);
        charts->getCharts()->addNewByName(
            rtl::OUString::createFromAscii("Chart"), css::awt::Rectangle(1000, 1000, 15000, 10000),
            css::uno::Sequence<css::table::CellRangeAddress>(&range, 1), false, false);
    }
    const auto chartInFront = [](OfficeClient& client) {
        return Reference<css::chart2::XChartDocument>(client.desktop()->getCurrentComponent(),
                                                      css::uno::UNO_QUERY)
            .is();
    };
    // A double click in the middle of the chart, wherever the toolbars leave the sheet.
    typeInto(title, {"mousemove", "--window", "%1", "300", "350", "click", "--repeat", "2",
                     "--delay", "100", "1"});
    ASSERT_TRUE(waitFor(pipe, "the chart's edit after the double click", chartInFront));

    const auto refused = exportToActiveSheet(windowed.settings, kThreePoints);
    EXPECT_EQ(refused.outcome, ExportOutcome::ChartEditOpen);
    EXPECT_EQ(refused.document, title);
    {
        OfficeClient client(pipe);
        ASSERT_TRUE(chartInFront(client));
    }
    typeInto(title, {"key", "--delay", "300", "Escape", "Escape"});
    ASSERT_TRUE(waitFor(pipe, "the chart's edit to end after Esc",
                        [&](OfficeClient& client) { return !chartInFront(client); }));
    EXPECT_EQ(exportToActiveSheet(windowed.settings, kThreePoints).outcome, ExportOutcome::Written);
}

struct EditCase {
    const char* name;
    int row;
    int column;
    ExportOutcome expected;
};

TEST(OpenCellEdit, RefusedWhereTheExportWritesAndNothingIsLostWhenTheEditIsCommitted) {
    const auto pipe = uniquePipeName("cell_edit");
    WindowedOffice windowed(pipe);
    ASSERT_TRUE(windowed.shown);
    const ExportSettings& settings = windowed.settings;

    const EditCase cases[] = {
        {"an edit in A2, a cell the export writes", 2, 1, ExportOutcome::CellEditOpen},
        {"an edit in B4, the last cell it writes", 4, 2, ExportOutcome::CellEditOpen},
        {"an edit in D5, outside what it writes", 5, 4, ExportOutcome::Written},
        {"an edit in A5, below the last point", 5, 1, ExportOutcome::Written},
    };
    for (const auto& [name, row, column, expected] : cases) {
        SCOPED_TRACE(name);
        std::string title;
        {
            OfficeClient client(pipe);
            client.create("scalc");
            title = client.currentTitle();
            client.selectCell(row, column);
        }
        typeInto(title, {"type", "777"});
        ASSERT_TRUE(waitFor(pipe, "a cell edit open after typing",
                            [](OfficeClient& client) { return client.cellEditOpen(); }));

        EXPECT_EQ(exportToActiveSheet(settings, kThreePoints).outcome, expected);

        typeInto(title, {"key", "Return"});
        // Captured by copy: clang before 16 cannot capture a structured binding.
        ASSERT_TRUE(waitFor(pipe, "the typed 777 committed by Enter",
                            [row = row, column = column](OfficeClient& client) {
                                return OfficeClient::read(client.currentSheet(), row, column) ==
                                       CellContent(777.0);
                            }));
        {
            OfficeClient client(pipe);
            const auto sheet = client.currentSheet();
            for (int r = 1; r <= 4; ++r) {
                for (int c = 1; c <= 2; ++c) {
                    if (r == row && c == column) {
                        continue;
                    }
                    const CellContent exported =
                        r == 1
                            ? CellContent(std::string(c == 1 ? "x" : "y"))
                            : CellContent(c == 1 ? kThreePoints[r - 2].x : kThreePoints[r - 2].y);
                    EXPECT_EQ(OfficeClient::read(sheet, r, c),
                              expected == ExportOutcome::Written ? exported : CellContent(Empty{}))
                        << "row " << r << ", column " << c;
                }
            }
        }
        if (expected == ExportOutcome::Written) {
            continue;
        }
        // With the edit committed, the same export goes through, over the typed value.
        ASSERT_EQ(exportToActiveSheet(settings, kThreePoints).outcome, ExportOutcome::Written);
        OfficeClient client(pipe);
        const auto sheet = client.currentSheet();
        EXPECT_EQ(OfficeClient::read(sheet, row, column),
                  row == 1 ? CellContent(std::string(column == 1 ? "x" : "y"))
                           : CellContent(column == 1 ? kThreePoints[row - 2].x
                                                     : kThreePoints[row - 2].y));
    }
}

} // namespace
} // namespace quillmark::testing
