// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Asks a running office of this user to accept the export's pipe, without starting one.

#include "office_discovery.h"

#include <chrono>
#include <string_view>

namespace quillmark {

class ExportAbort;

enum class AttachResult {
    Asked,    // the launcher handed the request to the office and exited
    Gone,     // the office no longer takes requests on its single-instance pipe
    NoAnswer, // the office or its launcher did not finish before the time limit or an abort
};

// Checks that the office still answers on its single-instance pipe, then runs its launcher
// with only "--accept=pipe,name=<pipeName>;urp;" and the office's own profile, and waits for
// it to exit. A launcher that is still running at the limit is killed with everything it
// started, so that an office it might have started after all cannot stay.
[[nodiscard]] AttachResult askToAccept(const RunningOffice& office, std::string_view pipeName,
                                       const ExportAbort& abort,
                                       std::chrono::steady_clock::time_point deadline);

} // namespace quillmark
