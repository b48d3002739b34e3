// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "unix_socket.h"

#include "export_abort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillmark {

using namespace std::chrono_literals;

// Builds the /tmp path of a user's pipe, such as /tmp/OSL_PIPE_1000_abc for user id 1000 and name
// abc, and connects to it. The file's type and owner are checked before the connect, the peer's
// credentials after it, and only a socket that passes both is handed out. The pid that peerOf
// reads from one connection can serve as expectedPeer for the next.
std::string pipeSocketPath(std::string_view pipeName) {
    return "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + std::string(pipeName);
}

std::variant<std::shared_ptr<UnixSocket>, SocketRefusal>
connectOwnSocket(const std::string& path, const ExportAbort& abort,
                 std::chrono::steady_clock::time_point deadline, pid_t expectedPeer) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, because the zeroed address must keep one
    // byte as terminator.
    if (path.size() >= sizeof address.sun_path) {
        return SocketRefusal::Absent;
    }
    std::memcpy(address.sun_path, path.data(), path.size());

    struct stat file {};
    if (lstat(path.c_str(), &file) != 0) {
        return SocketRefusal::Absent;
    }
    if (!S_ISSOCK(file.st_mode) || file.st_uid != getuid()) {
        return SocketRefusal::Foreign;
    }

    // Non-blocking, so that a listener whose queue is full cannot hold the export: the
    // connect is then retried until the time limit.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return SocketRefusal::Absent;
    }
    // The descriptor has an owner from here on, so each early return below closes it.
    auto connected = std::make_shared<UnixSocket>(fd);
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return SocketRefusal::Absent;
        }
        if (abort.sleepUntil(std::min(deadline, std::chrono::steady_clock::now() + 10ms)) ||
            std::chrono::steady_clock::now() >= deadline) {
            return SocketRefusal::NoAnswer;
        }
    }

    ucred peer{};
    socklen_t size = sizeof peer;
    // An expectedPeer of 0 accepts any process running as this user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != getuid() || (expectedPeer != 0 && peer.pid != expectedPeer)) {
        return SocketRefusal::Foreign;
    }
    // Clears O_NONBLOCK alone; SocketConnection::read throws on EAGAIN, so a non-blocking socket
    // would fail whenever an answer had not yet arrived.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return SocketRefusal::Absent;
    }
    return connected;
}

pid_t peerOf(const UnixSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                   size == sizeof peer
               ? peer.pid
               : 0;
}

} // namespace quillmark
