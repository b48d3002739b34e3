// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_choice.h"

#include "export_abort.h"
#include "unix_socket.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <tuple>

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;

// The display part of a display name: ":1.0", ":1" and "unix:1" are one display.
std::string_view displayPart(std::string_view name) {
    // Removes "unix" but keeps the colon, so "unix:1" becomes ":1" and passes the test for a
    // leading colon below.
    if (name.starts_with("unix:")) {
        name.remove_prefix(4);
    }
    // The screen is cut off only where the name starts with a colon: ":1.0" gives ":1", while the
    // dots in a name with a host before the colon stay.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && name.starts_with(':')) {
        name = name.substr(0, dot);
    }
    return name;
}

// An office that names a display, and not this one: its windows are not where the user sees
// this program's.
bool onAnotherDisplay(const RunningOffice& office, std::string_view display) {
    return !office.headless && !office.display.empty() && !display.empty() &&
           displayPart(office.display) != displayPart(display);
}

} // namespace

std::variant<std::size_t, ExportOutcome>
officeWorkedInLast(const std::vector<RunningOffice>& offices,
                   const std::optional<DisplayWindows>& windows, std::string_view display,
                   std::optional<std::size_t> holder) {
    // Rank of each office: windows on this display, a spreadsheet window among them, then how
    // high its highest window stands where the order is known. An office with windows that
    // this display does not list, and that was not started on another one, cannot be placed.
    struct Rank {
        bool here = false;
        bool spreadsheet = false;
        std::size_t height = 0; // 0 for the top of the stack
    };
    std::vector<std::optional<Rank>> ranks;
    for (const RunningOffice& office : offices) {
        std::optional<Rank> rank;
        for (std::size_t k = 0; !office.headless && windows && k < windows->windows.size(); ++k) {
            const StackedWindow& window = windows->windows[k];
            if (window.pid != office.pid) {
                continue;
            }
            // The list runs from the top of the stack down, so the office's first match is its
            // highest window and sets the height; later matches can only add the spreadsheet flag.
            // Without a known order each height is 0 and decides nothing.
            if (!rank) {
                rank = Rank{true, false, windows->stacked ? k : 0};
            }
            rank->spreadsheet = rank->spreadsheet || window.spreadsheet;
        }
        if (!rank && (office.headless || onAnotherDisplay(office, display))) {
            rank = Rank{};
        }
        // One office that cannot be placed ends the whole choice, even where another has windows
        // here, since it might be the one the user worked in.
        if (!rank) {
            return ExportOutcome::SeveralOffices;
        }
        ranks.push_back(rank);
    }
    // Tuples compare from left to right, so height counts only between offices equal in the first
    // two. The complement turns the order round: height 0 gives the largest value and beats height
    // 3. Offices not on this display all get 0 there.
    const auto key = [](const Rank& r) {
        return std::tuple(r.here, r.spreadsheet, r.here ? ~r.height : 0);
    };
    // A tie concerns only the best rank so far: with ranks A, A, B and B the highest, the second A
    // sets it and B clears it again.
    std::size_t best = 0;
    bool tie = false;
    for (std::size_t k = 1; k < ranks.size(); ++k) {
        if (key(*ranks[k]) > key(*ranks[best])) {
            best = k;
            tie = false;
        } else if (key(*ranks[k]) == key(*ranks[best])) {
            tie = true;
        }
    }
    if (!tie) {
        return best;
    }
    // The holder only breaks a tie for first place; an office that holds the pipe but ranks lower
    // is passed over.
    if (holder && key(*ranks[*holder]) == key(*ranks[best])) {
        return *holder;
    }
    // Being on this display is compared first, so if the best office is not here, none is.
    const bool elsewhere = std::ranges::any_of(
        offices, [&](const RunningOffice& office) { return onAnotherDisplay(office, display); });
    return !ranks[best]->here && elsewhere ? ExportOutcome::OfficesElsewhere
                                           : ExportOutcome::SeveralOffices;
}

std::variant<Target, ExportOutcome> targetOf(const ExportSettings& settings,
                                             const std::string& pipeName, ExportAbort& abort,
                                             Clock::time_point deadline) {
    Target target{findOwnOffices(settings.considerOffice), pipeName};
    std::vector<RunningOffice> reachable;
    std::ranges::copy_if(target.offices, std::back_inserter(reachable),
                         [](const RunningOffice& office) { return !office.sandboxed; });
    // The list still holds any sandboxed offices here, the pipe keeps the name it came with and
    // peer stays 0.
    if (reachable.size() < 2) {
        return target;
    }
    const std::string path = pipeSocketPath(pipeName);
    std::optional<std::size_t> holder;
    // An index into reachable, the same list that officeWorkedInLast gets, and not into
    // target.offices, which may hold sandboxed offices too.
    for (std::size_t k = 0; k < reachable.size(); ++k) {
        if (listensOn(reachable[k].pid, path)) {
            holder = k;
        }
    }
    const auto windows = displayWindows(abort, deadline);
    // Tested before windows is used, so that running out of time ends as NoAnswer and is not noted
    // as a display that could not be reached.
    if (abort.aborted() || Clock::now() >= deadline) {
        noteStep(settings, "display", "no answer in time");
        return ExportOutcome::NoAnswer;
    }
    noteStep(settings, "display",
             !windows ? "not reached"
             : windows->stacked
                 ? std::to_string(windows->windows.size()) + " windows in order"
                 : std::to_string(windows->windows.size()) + " windows, no window manager's order");
    // Null when unset, which a string_view cannot be built from; the empty name used instead makes
    // onAnotherDisplay false for every office.
    const char* display = std::getenv("DISPLAY");
    const auto chosen =
        officeWorkedInLast(reachable, windows, display != nullptr ? display : "", holder);
    if (const auto* outcome = std::get_if<ExportOutcome>(&chosen)) {
        noteStep(settings, "several offices",
                 *outcome == ExportOutcome::OfficesElsewhere
                     ? "none is plainly the one the user works in, none on this display"
                     : "none is plainly the one the user works in");
        return *outcome;
    }
    const std::size_t index = std::get<std::size_t>(chosen);
    const RunningOffice& office = reachable[index];
    // An empty holder equals no index, so the office then gets a name of its own as well: "p" and
    // process 4242 give "p_4242".
    if (index != holder) {
        target.pipeName = pipeName + "_" + std::to_string(office.pid);
    }
    noteStep(settings, "several offices",
             "office " + std::to_string(office.pid) + " on pipe " + target.pipeName);
    target.peer = office.pid;
    // office refers into reachable, a separate copy, so it outlives the list replaced here.
    target.offices = {office};
    return target;
}

} // namespace quillmark
