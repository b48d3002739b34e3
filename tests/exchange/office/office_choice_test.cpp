// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Which of several offices the export writes into, from what the program's display shows.

#include "office_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quillmark {

// googletest finds this printer by argument-dependent lookup when a check fails, so it has to stay
// in the namespace of the enum and outside the unnamed one below. The cast is needed because a
// scoped enum does not convert to a number by itself.
void PrintTo(ExportOutcome outcome, std::ostream* out) {
    *out << "outcome " << static_cast<int>(outcome);
}

namespace {

// An office with windows, started on the display given.
RunningOffice windowed(pid_t pid, std::string display = ":5") {
    // The default display ":5" names the same display as the ":5.0" the test asks about, so an
    // office made without a display argument counts as one here.
    RunningOffice office;
    office.pid = pid;
    office.display = std::move(display);
    return office;
}

// Its display keeps the default value, so nothing but the flag tells it from a windowed office.
RunningOffice headless(pid_t pid) {
    RunningOffice office;
    office.pid = pid;
    office.headless = true;
    return office;
}

// The flag marks the order of the list as meaningful: the first window is the one raised last.
DisplayWindows stacked(std::vector<StackedWindow> windows) {
    return {std::move(windows), true};
}

// The same list without a usable order, as on a display with no window manager; position in it
// must not decide between offices.
DisplayWindows unordered(std::vector<StackedWindow> windows) {
    return {std::move(windows), false};
}

// Each row is one call of the function under test. An index in the result counts in the row's list
// of offices, while windows refer to offices by process id: in the first row the top window
// belongs to 20, the second office, so 1 is expected.
TEST(OfficeWorkedInLast, RanksByDisplayThenSpreadsheetThenStackingAndNamesTheDoubt) {
    using Chosen = std::variant<std::size_t, ExportOutcome>;
    struct Case {
        const char* name;
        std::vector<RunningOffice> offices;
        // An absent value means there was no display to ask, which differs from an empty list,
        // where the display answered and showed no windows.
        std::optional<DisplayWindows> windows; // from the top of the stack down
        // Index of the office that holds the pipe, if one does. It settles the choice between two
        // headless offices, but not against the stacking of windows.
        std::optional<std::size_t> holder;
        // Indices are written as unsigned literals, since a plain int would narrow to std::size_t
        // and the variant would not accept it.
        Chosen expected;
    };
    const auto several = Chosen(ExportOutcome::SeveralOffices);
    const auto elsewhere = Chosen(ExportOutcome::OfficesElsewhere);
    const std::vector<Case> cases{
        {"the spreadsheet raised last",
         {windowed(10), windowed(20)},
         stacked({{20, true}, {10, true}}),
         std::nullopt,
         1u},
        {"the other order",
         {windowed(10), windowed(20)},
         stacked({{10, true}, {20, true}}),
         std::nullopt,
         0u},
        {"a spreadsheet below the Start Center raised last",
         {windowed(10), windowed(20)},
         stacked({{10, false}, {20, true}}),
         std::nullopt,
         1u},
        {"any window of the office counts, a spreadsheet anywhere in it",
         {windowed(10), windowed(20)},
         stacked({{20, false}, {10, true}, {20, true}}),
         std::nullopt,
         1u},
        {"a windowed office before a headless one started first",
         {headless(10), windowed(20)},
         stacked({{20, false}}),
         std::nullopt,
         1u},
        {"no window manager: a spreadsheet before the Start Center of another office",
         {windowed(10), windowed(20)},
         unordered({{10, false}, {20, true}}),
         std::nullopt,
         1u},
        {"no window manager: two spreadsheets cannot be told apart",
         {windowed(10), windowed(20)},
         unordered({{20, true}, {10, true}}),
         std::nullopt,
         several},
        {"no display to ask: a windowed office cannot be placed",
         {headless(10), windowed(20)},
         std::nullopt,
         std::nullopt,
         several},
        {"a windowed office this display does not list",
         {windowed(10), windowed(20)},
         stacked({{10, true}}),
         std::nullopt,
         several},
        {"the same display in another form is this one, so its office cannot be placed",
         {windowed(10), windowed(20, "unix:5.0")},
         stacked({{10, true}}),
         std::nullopt,
         several},
        {"an office on another display below one here showing only its Start Center",
         {windowed(10, ":7"), windowed(20)},
         stacked({{20, false}}),
         std::nullopt,
         1u},
        {"an office on another display below one here, with no window manager either",
         {windowed(10), windowed(20, ":7.0")},
         unordered({{10, false}}),
         std::nullopt,
         0u},
        {"two offices on other displays: the doubt names them",
         {windowed(10, ":6"), windowed(20, ":7")},
         stacked({}),
         std::nullopt,
         elsewhere},
        {"one on another display, one headless: the doubt names the display",
         {headless(10), windowed(20, ":7")},
         stacked({}),
         std::nullopt,
         elsewhere},
        {"two headless offices", {headless(10), headless(20)}, stacked({}), std::nullopt, several},
        {"two headless offices, one holding the pipe",
         {headless(10), headless(20)},
         stacked({}),
         0u,
         0u},
        {"the pipe's holder does not outrank the window raised last",
         {windowed(10), windowed(20)},
         stacked({{20, true}, {10, true}}),
         0u,
         1u},
        {"windows of other programs are passed over",
         {windowed(10), windowed(20)},
         stacked({{99, true}, {10, true}, {20, true}}),
         std::nullopt,
         0u},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message; the checks do not stop the loop, so one run reports
        // every failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(officeWorkedInLast(c.offices, c.windows, ":5.0", c.holder), c.expected);
    }
}

} // namespace
} // namespace quillmark
