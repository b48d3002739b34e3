// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Which of several offices the export writes into, from what the window manager lists.

#include "office_discovery.h"
#include "window_stacking.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillmark {
namespace {

RunningOffice windowed(pid_t pid) {
    RunningOffice office;
    office.pid = pid;
    return office;
}

RunningOffice headless(pid_t pid) {
    RunningOffice office = windowed(pid);
    office.headless = true;
    return office;
}

TEST(OfficeWorkedInLast, RanksBySpreadsheetThenWindowThenStackingAndNamesNoGuess) {
    using Windows = std::optional<std::vector<StackedWindow>>;
    struct Case {
        const char* name;
        std::vector<RunningOffice> offices;
        Windows windows; // from the top of the stack down
        std::optional<std::size_t> holder;
        std::optional<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"the spreadsheet raised last",
         {windowed(10), windowed(20)},
         Windows{{{20, true}, {10, true}}},
         std::nullopt,
         1},
        {"the other order",
         {windowed(10), windowed(20)},
         Windows{{{10, true}, {20, true}}},
         std::nullopt,
         0},
        {"a spreadsheet below the Start Center raised last",
         {windowed(10), windowed(20)},
         Windows{{{10, false}, {20, true}}},
         std::nullopt,
         1},
        {"any window of the office counts, a spreadsheet anywhere in it",
         {windowed(10), windowed(20)},
         Windows{{{20, false}, {10, true}, {20, true}}},
         std::nullopt,
         1},
        {"a windowed office before a headless one started first",
         {headless(10), windowed(20)},
         Windows{{{20, false}}},
         std::nullopt,
         1},
        {"a headless office with no window manager at all",
         {headless(10), windowed(20)},
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {"a windowed office the window manager does not list",
         {windowed(10), windowed(20)},
         Windows{{{10, true}}},
         std::nullopt,
         std::nullopt},
        {"two headless offices",
         {headless(10), headless(20)},
         Windows{std::vector<StackedWindow>{}},
         std::nullopt,
         std::nullopt},
        {"two headless offices, one holding the pipe",
         {headless(10), headless(20)},
         Windows{std::vector<StackedWindow>{}},
         0,
         0},
        {"the pipe's holder does not outrank the window raised last",
         {windowed(10), windowed(20)},
         Windows{{{20, true}, {10, true}}},
         0,
         1},
        {"windows of other programs are passed over",
         {windowed(10), windowed(20)},
         Windows{{{99, true}, {10, true}, {20, true}}},
         std::nullopt,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(officeWorkedInLast(c.offices, c.windows, c.holder), c.expected);
    }
}

} // namespace
} // namespace quillmark
