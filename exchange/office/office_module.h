// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Finds and loads the module that holds the export's calls into the office.

#include "office_bridge.h"

#include <string>

namespace quillmark {

// The module's entry point, or nullptr when the module cannot be loaded (missing, not a
// library for this machine, the office's runtime libraries missing) or lacks it. path names
// the module's file; empty means the one installed beside the program, which is found from
// the program's own location only, never from the environment or the working folder.
//
// A module loaded once stays for the life of the process: an export given up on may still
// be inside it when the process ends. A failure is not remembered, so that the next export
// tries again. Blocks while the module and the office's runtime are mapped; safe from any
// thread.
OfficeWriteCells loadOfficeModule(const std::string& path);

} // namespace quillmark
