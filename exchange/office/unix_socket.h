// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The local sockets through which the office is reached, checked to be this user's own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/eventfd.h>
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
    ~UnixSocket() {
        close(fd_);
        if (const int signal = shutDownSignal_; signal >= 0) {
            close(signal);
        }
    }
    UnixSocket(const UnixSocket&) = delete;
    UnixSocket& operator=(const UnixSocket&) = delete;

    int fd() const { return fd_; }
    void shutDown() {
        shutDown_ = true;
        const int signal = shutDownSignal_;
        if (signal < 0) {
            shutdown(fd_, SHUT_RDWR);
            return;
        }
        shutdown(fd_, SHUT_WR);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto woken = write(signal, &one, sizeof one);
    }

    // For a link whose every reader on this side waits through shutDownSignal(): shutting it
    // down then ends only this side, and the peer may still read all that was sent and answer
    // into the socket. An office that fails to write an answer ends its link at once, unread
    // requests and all, so a stopped office that resumes after an abort would otherwise lose
    // the requests behind its first answer. Before the link's first read; where the signal
    // cannot be made, the socket stays as it was.
    void keepPeerAnsweringAfterShutDown() {
        shutDownSignal_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    bool isShutDown() const { return shutDown_; }
    // Readable once the socket is shut down; -1 where this side's reads end by themselves.
    int shutDownSignal() const { return shutDownSignal_; }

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
    // Set once, before the link's first read, while an abort may already shut the link down.
    std::atomic<int> shutDownSignal_{-1};
    std::atomic<bool> shutDown_{false};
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
