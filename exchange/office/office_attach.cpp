// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_attach.h"

#include "export_abort.h"
#include "spawn_in_group.h"
#include "unix_socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A running office hands the arguments over and its launcher exits in tens of milliseconds;
// one still running after this has most likely started an office of its own.
constexpr auto kLauncherLimit = 1500ms;

// What the office sends first to whoever connects to its single-instance pipe.
constexpr std::string_view kGreeting{"InternalIPC::SendArguments",
                                     sizeof "InternalIPC::SendArguments"};

// What the office's single-instance pipe showed of it.
enum class Probe {
    Answers,  // it greets as the office does
    Gone,     // nothing of ours listens there, or something else answered
    NoAnswer, // no greeting before the time limit or an abort
};

// The launcher is only run while the office demonstrably takes requests: its single-instance
// pipe is a socket of ours, listened on by the office process itself, and greets within the
// time limit. Closing after the greeting sends an empty request, which the office ignores.
Probe probe(const RunningOffice& office, const ExportAbort& abort, Clock::time_point deadline) {
    const auto connected = connectOwnSocket(office.instancePipe, abort, deadline, office.pid);
    if (const auto* refusal = std::get_if<SocketRefusal>(&connected)) {
        return *refusal == SocketRefusal::NoAnswer ? Probe::NoAnswer : Probe::Gone;
    }
    const auto& socket = std::get<std::shared_ptr<UnixSocket>>(connected);
    std::array<char, kGreeting.size()> greeting{};
    std::size_t got = 0;
    while (got < greeting.size()) {
        if (!abort.waitFor(socket->fd(), false, deadline)) {
            return Probe::NoAnswer;
        }
        const auto n =
            recv(socket->fd(), greeting.data() + got, greeting.size() - got, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            return Probe::Gone;
        }
        got += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return std::string_view(greeting.data(), greeting.size()) == kGreeting ? Probe::Answers
                                                                           : Probe::Gone;
}

// Starts the launcher in a process group of its own, with no shell, the user's environment and
// nothing to read or write.
pid_t spawnLauncher(const RunningOffice& office, const std::string& accept) {
    std::string launcher = office.launcher;
    std::string profile = "-env:UserInstallation=" + office.profile;
    std::vector<char*> arguments{launcher.data(), const_cast<char*>(accept.c_str())};
    if (!office.profile.empty()) {
        arguments.push_back(profile.data());
    }
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", O_RDWR, 0);
    }
    const pid_t child = spawnInGroup(launcher.c_str(), files, arguments.data());
    posix_spawn_file_actions_destroy(&files);
    return child;
}

pid_t reap(pid_t child, int* status) {
    pid_t ended = 0;
    while ((ended = waitpid(child, status, 0)) < 0 && errno == EINTR) {
    }
    return ended;
}

} // namespace

AttachResult askToAccept(const RunningOffice& office, std::string_view pipeName,
                         const ExportAbort& abort, Clock::time_point deadline) {
    switch (probe(office, abort, deadline)) {
    case Probe::Answers:
        break;
    case Probe::Gone:
        return AttachResult::Gone;
    case Probe::NoAnswer:
        return AttachResult::NoAnswer;
    }
    const std::string accept = "--accept=pipe,name=" + std::string(pipeName) + ";urp;";
    const pid_t launcher = spawnLauncher(office, accept);
    if (launcher <= 0) {
        return AttachResult::Gone;
    }
    // The launcher's pidfd turns readable when it exits, so that the abort's wait takes it
    // along with the abort itself. Without one (no descriptor left) the launcher cannot be
    // waited for and is ended at once.
    // Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage: the call is made direct.
    const int ending = static_cast<int>(syscall(SYS_pidfd_open, launcher, 0));
    if (ending >= 0) {
        const bool ended =
            abort.waitFor(ending, false, std::min(deadline, Clock::now() + kLauncherLimit));
        close(ending);
        int status = 0;
        if (ended && reap(launcher, &status) == launcher) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? AttachResult::Asked
                                                                 : AttachResult::Gone;
        }
    }
    // The group is the launcher's own and everything it started, which all stay in it.
    kill(-launcher, SIGKILL);
    [[maybe_unused]] const pid_t reaped = reap(launcher, nullptr);
    return ending >= 0 ? AttachResult::NoAnswer : AttachResult::Gone;
}

} // namespace quillmark
