// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What one export is aimed at and how long it may take.

#include "office_discovery.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillmark {

// The user's office is reached only through this private pipe; there is no socket.
inline constexpr const char* kDefaultOfficeConnection =
    "pipe,name=quillmark;urp;StarOffice.ComponentContext";

// The office's pipe, the time limit, the offices that may be asked, and the module that talks
// to the office.
struct ExportSettings {
    // "<pipe,name=...>;urp;<object>", optionally with a leading "uno:"; only pipes are accepted.
    std::string connection = kDefaultOfficeConnection;
    // The whole export, from looking for the office to the last cell, ends within this time,
    // so that the failure message follows the click within five seconds.
    std::chrono::milliseconds timeLimit{3500};
    // The running offices of this user that the export looks for at every export, chooses among
    // and may ask to accept the pipe, by profile URL; empty means every one. Lets a test keep to
    // its own offices.
    OfficeFilter considerOffice;
    // Called on the export's own thread right before each cell's write goes to the office, once
    // the cell has been found, with its row and column counted from 1: every cell before it has
    // been accepted. Lets a test disturb the office at a known point of the writes, with that
    // write the one on its way; the program leaves it empty.
    std::function<void(int row, int column)> beforeCellWritten;
    // The file of the module that holds the calls into the office; empty means the one
    // installed beside the program. Lets a test, which runs from elsewhere, name the built one.
    std::string officeModule;
    // Told each step of the export and what came of it, and every error the export caught,
    // with its message: what a maintainer reads in a bug report. Called on the export's thread,
    // the office module's calls included; empty records nothing.
    std::function<void(std::string_view step, std::string_view detail)> recordStep;
};

// Hands a step to the settings' recorder, if there is one. A recorder that fails loses its
// line, never the export: the export's thread and the module's entry point must not throw.
inline void noteStep(const ExportSettings& settings, std::string_view step,
                     std::string_view detail) noexcept {
    try {
        if (settings.recordStep) {
            settings.recordStep(step, detail);
        }
    } catch (...) {
    }
}

} // namespace quillmark
