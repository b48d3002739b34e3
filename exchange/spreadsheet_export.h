#pragma once
// Writes captured pairs into the active sheet of a LibreOffice Calc that is already running.

#include "actions.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace quillmark {

// The user's office is reached only through this private pipe; there is no socket.
inline constexpr const char* kDefaultOfficeConnection =
    "pipe,name=quillmark;urp;StarOffice.ComponentContext";

struct ExportSettings {
    // "<pipe,name=...>;urp;<object>", optionally with a leading "uno:"; only pipes are accepted.
    std::string connection = kDefaultOfficeConnection;
    // An office that has not answered a call within this time counts as gone.
    std::chrono::milliseconds answerTimeout{3000};
    // Called on the export's own thread after each cell that the office has accepted, with
    // the cell's row and column counted from 1. Lets a test disturb the office at a known
    // point of the writes; the program leaves it empty.
    std::function<void(int row, int column)> afterCellWritten;
};

enum class ExportOutcome { Written, Failed };

// Row 1 gets the texts "x" and "y", row k + 1 the k-th point's x and y as numbers, one cell
// at a time, and nothing else is touched. Attaches to an office that is already running and
// never starts one. The first failure ends the export; cells already written stay.
//
// Blocks the caller until the export has ended; safe to call from any thread. Returns within
// answerTimeout (plus a little) of the office going silent, never hangs, never throws.
ExportOutcome exportToActiveSheet(const ExportSettings& settings,
                                  const std::vector<CapturedPoint>& points);

} // namespace quillmark
