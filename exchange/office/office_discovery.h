// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Finds the LibreOffice processes of this user that an export may ask to accept its pipe.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quillmark {

// A running office of this user, with what it takes to ask it to accept a pipe.
struct RunningOffice {
    pid_t pid = 0;
    // The office runs in a sandbox out of this program's reach, as an office installed as a
    // Flatpak or Snap does: its root is not ours, or its program is not where it says it is.
    // Its launcher and pipes are not this program's to use: such an office is never asked,
    // and launcher and instancePipe stay empty.
    bool sandboxed = false;
    // The launcher "soffice" in the program folder of the office's own soffice.bin.
    std::string launcher;
    // The UserInstallation URL the office runs with; empty for the default profile.
    std::string profile;
    // The office's single-instance pipe, through which its launcher hands arguments over.
    std::string instancePipe;
    // Started with no windows (--headless or --invisible), as by a tool rather than the user.
    bool headless = false;
};

// Which offices may be asked, by their profile URL (empty for the default profile).
using OfficeFilter = std::function<bool(std::string_view profile)>;

// Every soffice.bin that runs as this user, with a launcher owned by root or this user that
// only its owner may change, a profile URL that is plainly a local file URL, and a listening
// single-instance pipe. An office that fails any check is left out, never guessed at; except
// that an office of this user in a sandbox is listed, as sandboxed, so that the export can
// say why it cannot reach it.
[[nodiscard]] std::vector<RunningOffice> findOwnOffices(const OfficeFilter& consider);

// True when the process listens on the Unix socket at path.
[[nodiscard]] bool listensOn(pid_t pid, const std::string& path);

struct StackedWindow;

// Of several offices that may be asked, the one the user worked in last, by the windows from
// the top of the stack down (nullopt where the window manager keeps no order): an office with
// a spreadsheet window beats one without, one with windows beats a headless one, and among
// the rest the one whose window is highest wins; between offices that rank alike, the one that
// already holds the export's pipe (holder) does. Nullopt where that cannot be told: then the
// export writes nowhere rather than into a document the user is not looking at.
[[nodiscard]] std::optional<std::size_t>
officeWorkedInLast(const std::vector<RunningOffice>& offices,
                   const std::optional<std::vector<StackedWindow>>& windows,
                   std::optional<std::size_t> holder);

} // namespace quillmark
