// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The export's calls into the office, built as a module of their own that the program loads
// only when the user exports: the office's UNO runtime then costs nothing at start-up.
//
// The program includes this header, so it names no UNO type: everything crosses as plain
// C++ values, between code built by the same compiler from the same headers.

#include "actions.h"
#include "export_report.h"
#include "export_settings.h"
#include "unix_socket.h"

#include <memory>
#include <string>
#include <vector>

// Over a socket already connected to the office and checked, asks the office for object
// through protocol ("urp") and writes the points into its current document's active sheet;
// a second such socket (guard, may be empty) is the link of the process that closes the
// export's undo step if this program ends before it has;
// report gets the outcome and the names of the document and the sheet as far as they were
// reached, and keeps the outcome it came with when no link to the office could be made. The
// calling thread stays inside until the office has answered every call or the link has gone:
// shutting the socket down ends the wait. Never throws. The module's one entry point; the
// program looks it up by kOfficeEntryPoint.
extern "C" [[gnu::visibility("default")]] void quillmark_office_write_cells(
    const quillmark::ExportSettings& settings, const std::vector<quillmark::CapturedPoint>& points,
    const std::shared_ptr<quillmark::UnixSocket>& socket,
    const std::shared_ptr<quillmark::UnixSocket>& guard, const std::string& protocol,
    const std::string& object, quillmark::ExportReport& report) noexcept;

namespace quillmark {

inline constexpr const char* kOfficeEntryPoint = "quillmark_office_write_cells";
using OfficeWriteCells = decltype(&quillmark_office_write_cells);

} // namespace quillmark
