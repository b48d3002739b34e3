// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A process of its own that closes the export's undo step when the program ends before it has
// closed it: the office would otherwise keep the step open and refuse the user's Undo.

#include "unix_socket.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace quillmark {

// The name of the guard's program, which lies beside the office module.
inline constexpr const char* kStepGuardProgram = "quillmark-undo-guard";

// Starts the guard with a link of its own to the office (socket, connected and checked by the
// program) and what to ask for on it, and holds the guard's lifeline. The guard also holds the
// export's own link (exportLink) open until the office has taken everything sent on it, so
// that an office that reads only later, once it resumes from a stop, can still answer on it
// and reads the step's end behind the last cell. While the lifeline holds, the guard only
// waits; once it breaks, by this object's end or the program's, however that comes, the guard
// closes every export's step left open in the office's documents, unless it was told the
// step's end has gone out. Without a socket, or where the guard cannot start, the step has no
// guard and the export goes on.
class StepGuard {
public:
    StepGuard(const std::shared_ptr<UnixSocket>& socket, const UnixSocket& exportLink,
              const std::string& protocol, const std::string& object);
    ~StepGuard();
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

    [[nodiscard]] bool started() const { return guard_ >= 0; }
    // The step's end has gone out on the export's own link: the guard ends without a word to
    // the office.
    void standDown();

private:
    pid_t guard_ = -1;
    int lifeline_ = -1;
};

} // namespace quillmark
