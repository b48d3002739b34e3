// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "export_abort.h"

#include "unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quillmark {
namespace {

// Lets one thread cut short another's waits through a flag, an eventfd and the watched socket.
// Waiters poll the eventfd and reread the flag when woken; the mutex orders the socket's handover
// against an abort.
int millisecondsUntil(std::chrono::steady_clock::time_point until) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // A time already past gives 0, as poll would take a negative timeout as no limit.
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
}

} // namespace

ExportAbort::ExportAbort() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ExportAbort::~ExportAbort() {
    if (wake_ >= 0) {
        close(wake_);
    }
}

void ExportAbort::abort() {
    std::shared_ptr<UnixSocket> socket;
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock that watch takes, so either this call finds the socket or watch finds
        // the flag.
        aborted_ = true;
        socket = socket_;
    }
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        // Nothing reads the counter back, so the eventfd stays readable and ends later polls too.
        [[maybe_unused]] const auto ignored = write(wake_, &one, sizeof one);
    }
    if (socket) {
        // Runs before the shutdown, since the last words still go out over this socket.
        if (const auto lastWords = socket->takeLastWords()) {
            lastWords();
        }
        socket->shutDown();
    }
}

bool ExportAbort::sleepUntil(std::chrono::steady_clock::time_point until) const {
    for (;;) {
        if (aborted_) {
            return true;
        }
        const int timeout = millisecondsUntil(until);
        if (timeout == 0) {
            return aborted_;
        }
        pollfd wake{wake_, POLLIN, 0};
        if (poll(&wake, 1, timeout) < 0 && errno != EINTR) {
            return aborted_;
        }
    }
}

bool ExportAbort::waitFor(int fd, bool forWriting,
                          std::chrono::steady_clock::time_point until) const {
    for (;;) {
        if (aborted_) {
            return false;
        }
        pollfd fds[2] = {{fd, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0},
                         {wake_, POLLIN, 0}};
        const int ready = poll(fds, 2, millisecondsUntil(until));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || aborted_) {
            return false;
        }
        // Errors and hang-ups count as ready too; the caller's next read or write meets them.
        if (fds[0].revents != 0) {
            return true;
        }
    }
}

void ExportAbort::watch(std::shared_ptr<UnixSocket> socket) {
    bool late = false;
    {
        const std::lock_guard lock(mutex_);
        socket_ = socket;
        late = aborted_;
    }
    if (late && socket) {
        socket->shutDown();
    }
}

void ExportAbort::unwatch() {
    const std::lock_guard lock(mutex_);
    // An abort under way holds its own reference, so the socket outlives this reset.
    socket_.reset();
}

} // namespace quillmark
