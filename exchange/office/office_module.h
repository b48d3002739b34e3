// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Finds and loads the module that holds the export's calls into the office.

#include "module/office_bridge.h"

#include <string>

namespace quillmark {

// The loaded module's entry point, or why there is none.
struct OfficeModule {
    OfficeWriteCells writeCells = nullptr;
    // When writeCells is nullptr: the loader's own words, naming the file (dlerror()'s text).
    std::string error;
};

// Loads the module, which may fail: missing, not a library for this machine, the office's
// runtime libraries missing, or no entry point. path names the module's file; empty means the
// one installed beside the program, which is found from the program's own location only, never
// from the environment or the working folder.
//
// A module loaded once stays for the life of the process: an export given up on may still
// be inside it when the process ends. A failure is not remembered, so that the next export
// tries again. Blocks while the module and the office's runtime are mapped; safe from any
// thread.
[[nodiscard]] OfficeModule loadOfficeModule(const std::string& path);

} // namespace quillmark
