// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Ends an export from another thread: every wait of the export on the office, its launcher or
// the X server gives way at once; the walk through /proc, which only reads files, runs to its end.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace quillmark {

class UnixSocket;

// Shared by the export's worker and the thread that waits for it. Aborting shuts the socket
// to the office down, which ends any call waiting on it, and wakes the worker's own waits for
// a socket, a launcher or a pipe; everything the worker starts afterwards fails at once.
class ExportAbort {
public:
    ExportAbort();
    ~ExportAbort();
    ExportAbort(const ExportAbort&) = delete;
    ExportAbort& operator=(const ExportAbort&) = delete;

    // Safe from any thread and more than once.
    void abort();
    [[nodiscard]] bool aborted() const { return aborted_; }

    // Waits until the time given or an abort, whichever comes first; true when aborted.
    [[nodiscard]] bool sleepUntil(std::chrono::steady_clock::time_point until) const;
    // Waits until fd is readable (or writable), the time given or an abort. Returns
    // true when fd is ready.
    [[nodiscard]] bool waitFor(int fd, bool forWriting,
                               std::chrono::steady_clock::time_point until) const;

    // The socket an abort shuts down; one that is handed over after an abort is shut at once.
    void watch(std::shared_ptr<UnixSocket> socket);
    void unwatch();

private:
    std::atomic<bool> aborted_{false};
    int wake_ = -1; // an eventfd, readable once aborted
    std::mutex mutex_;
    std::shared_ptr<UnixSocket> socket_;
};

} // namespace quillmark
