// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Which programs show windows on the program's X display, and which of them the user raised
// last, as the X window manager keeps their order.

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace quillmark {

class ExportAbort;

// A top-level window: the process that says it owns it, and whether it shows a spreadsheet.
struct StackedWindow {
    pid_t pid = 0;
    bool spreadsheet = false;
};

// The top-level windows of the display.
struct DisplayWindows {
    // The window manager's client windows from the top of the stack down, that is from the one
    // the user raised last; without a window manager that keeps the order, the windows shown
    // on the screen, in no order that means anything.
    std::vector<StackedWindow> windows;
    bool stacked = false; // the order is the window manager's
};

// The windows of the local display in DISPLAY (_NET_CLIENT_LIST_STACKING, or the root window's
// children that are shown). Nullopt where there is no such display, it does not answer before
// the deadline or the abort, or the display is not a local one. The owner (_NET_WM_PID) and
// the class (WM_CLASS) are what the windows' programs set: they only pick among processes found
// and checked elsewhere, and name no path or command. Every wait of the query gives way to the
// abort.
[[nodiscard]] std::optional<DisplayWindows>
displayWindows(ExportAbort& abort, std::chrono::steady_clock::time_point deadline);

} // namespace quillmark
