// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The local sockets through which the office is reached, checked to be this user's own.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <variant>

namespace quillmark {

class ExportAbort;

// A connected stream socket, closed when its last owner lets go of it. Shutting it down ends
// every read and write on it, now and later, while the descriptor stays reserved, so another
// thread still reading can never end up reading from a descriptor reused for something else.
// Defined here in full: the office module holds it too and links none of the program's code.
class UnixSocket {
public:
    explicit UnixSocket(int fd) : fd_(fd) {}
    ~UnixSocket() { close(fd_); }
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    int fd() const { return fd_; }
    void shutDown() { shutdown(fd_, SHUT_RDWR); }

    // What must still go out before an abort cuts the link: the office reads what reached the
    // socket before the cut even when it answers only later, as a stopped office does once it
    // resumes. Run by the abort, or taken back unrun by whoever set it, whichever comes first.
    void setLastWords(std::function<void()> words) {
        const std::lock_guard lock(mutex_);
        lastWords_ = std::move(words);
    }
    std::function<void()> takeLastWords() {
        const std::lock_guard lock(mutex_);
        return std::exchange(lastWords_, nullptr);
    }
    // Counts the ends of undo steps the link has sent in full, so that last words know when
    // theirs is out.
    void noteStepEndSent() { ++stepEndsSent_; }
    unsigned stepEndsSent() const { return stepEndsSent_; }

private:
    int fd_;
    std::mutex mutex_;
    std::function<void()> lastWords_;
    std::atomic<unsigned> stepEndsSent_{0};
};

// The path of this user's office pipe of that name: the office's runtime puts it in /tmp.
// With an empty name, the start that every path of this user's office pipes shares.
[[nodiscard]] std::string pipeSocketPath(std::string_view pipeName);

// Why no connection was made. Absent: nothing listens there (no file, or a stale one left by
// an office that has gone). Foreign: the file or the process listening on it is not this
// user's, or not the process expected. NoAnswer: the listener's queue stayed full until the
// time limit, or the export was aborted.
enum class SocketRefusal { Absent, Foreign, NoAnswer };

// The process at the other end of a connected socket, as the kernel recorded it at the connect;
// 0 where it cannot tell.
[[nodiscard]] pid_t peerOf(const UnixSocket& socket);

// Connects to the socket at path without sending anything. The file must be a socket owned by
// this user (checked without following links), and the listening peer must run as this user
// (checked on the connection itself, which also covers a file swapped after the check); when
// expectedPeer is given, it must also be that process. The result is a blocking socket.
[[nodiscard]] std::variant<std::shared_ptr<UnixSocket>, SocketRefusal>
connectOwnSocket(const std::string& path, const ExportAbort& abort,
                 std::chrono::steady_clock::time_point deadline, pid_t expectedPeer = 0);

} // namespace quillmark
