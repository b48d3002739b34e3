// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Which program's windows the user raised last, as the X window manager keeps their order.

#include <optional>
#include <sys/types.h>
#include <vector>

namespace quillmark {

// A top-level window: the process that says it owns it, and whether it shows a spreadsheet.
struct StackedWindow {
    pid_t pid = 0;
    bool spreadsheet = false;
};

// The window manager's client windows from the top of the stack down, that is from the one
// the user raised last (_NET_CLIENT_LIST_STACKING of the display in DISPLAY). Nullopt where no
// display answers or no window manager keeps the list. The owner (_NET_WM_PID) and the class
// (WM_CLASS) are what the windows' programs set: they only pick among processes found and
// checked elsewhere, and name no path or command.
std::optional<std::vector<StackedWindow>> windowsByStacking();

} // namespace quillmark
