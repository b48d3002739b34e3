// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Finds the LibreOffice processes of this user that an export may ask to accept its pipe.

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quillmark {

// A running office of this user, with what it takes to ask it to accept a pipe.
struct RunningOffice {
    pid_t pid = 0;
    // The office runs in a sandbox out of this program's reach, as an office installed as a
    // Flatpak or Snap, or started under bubblewrap, does: its root, its /tmp or its network is
    // not ours, or its program is not where it says it is. Its launcher and pipes are not this
    // program's to use: such an office is never asked, and launcher and instancePipe stay
    // empty.
    bool sandboxed = false;
    // The launcher "soffice" in the program folder of the office's own soffice.bin.
    std::string launcher;
    // The UserInstallation URL the office runs with; empty for the default profile.
    std::string profile;
    // The office's single-instance pipe, through which its launcher hands arguments over.
    std::string instancePipe;
    // Started with no windows (--headless or --invisible), as by a tool rather than the user.
    bool headless = false;
    // The X display it was started on (DISPLAY in its environment), empty when headless or
    // when it names none: only compared with the program's own.
    std::string display;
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

} // namespace quillmark
