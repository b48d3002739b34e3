// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Runs one test office and ends it, with everything it left, once the test process that
// asked for it lets go of it or dies, whichever way it dies.
//
//   office_guard <profile folder> <socket record> <program> <argument>...
//
// Descriptor 3 is the read end of the lifeline, whose write end only the test process holds:
// its end of file means the test is done with the office or gone. Descriptor 4 is the report:
// the guard writes the office's process group to it, as text, and closes it when everything
// is gone. The guard leaves the test's process tree and session at once, so that neither a
// signal to the test's process group nor a kill of the test's process tree reaches it, and
// becomes the reaper of every process the office leaves behind, so that it can wait for all
// of them. The paths of the sockets the office listens on go into the socket record as they
// appear, so that the check after the tests can tell whether any of them was left.

#include "process_listing.h"
#include "unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quillmark::testing::forEachId;
using quillmark::testing::inGroup;

constexpr int kLifeline = 3;
constexpr int kReport = 4;

// Adds the office pipes the group listens on to known, and to the record when they are new.
void recordSockets(pid_t group, std::set<std::string>& known, const std::string& record) {
    std::set<std::string> inodes;
    forEachId("/proc", [&](const fs::path& process) {
        if (inGroup(process, group)) {
            inodes.merge(quillmark::socketInodes(process));
        }
    });
    if (inodes.empty()) {
        return;
    }
    const std::string pipes = quillmark::pipeSocketPath("");
    for (const quillmark::NamedSocket& socket : quillmark::namedSockets()) {
        const std::string path = socket.path.string();
        if (inodes.contains(socket.inode) && path.starts_with(pipes) && known.insert(path).second &&
            !record.empty()) {
            std::ofstream(record, std::ios::app) << path << '\n';
        }
    }
}

bool groupRemains(pid_t group) {
    bool remains = false;
    forEachId("/proc",
              [&](const fs::path& process) { remains = remains || inGroup(process, group); });
    return remains;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: office_guard <profile> <socket record> <program> ...\n");
        return 2;
    }
    const fs::path profile = argv[1];
    const std::string record = argv[2];
    fcntl(kLifeline, F_SETFD, FD_CLOEXEC);
    fcntl(kReport, F_SETFD, FD_CLOEXEC);

    // Out of the test's session and process tree: the test process waits for this first
    // process, and the guard goes on in its child, which the system's reaper adopts.
    setsid();
    const pid_t guard = fork();
    if (guard < 0) {
        return 1;
    }
    if (guard > 0) {
        _exit(0);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Nothing but the lifeline and the report: a descriptor of the test's that reached the
    // office would keep whatever it belongs to open for the office's life.
    close_range(kReport + 1, ~0U, 0);

    const pid_t office = fork();
    if (office < 0) {
        return 1;
    }
    if (office == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    setpgid(office, office);
    const std::string group = std::to_string(office) + "\n";
    if (write(kReport, group.data(), group.size()) != static_cast<ssize_t>(group.size())) {
        kill(-office, SIGKILL);
    }

    // Until the test lets go: reap what ends and note the pipes as the office opens them.
    // The office opens its pipes as it starts, so the guard looks often at first and then
    // less, at most once a second: a look reads every process's status.
    std::set<std::string> sockets;
    for (int interval = 50;; interval = std::min(2 * interval, 1000)) {
        pollfd lifeline{kLifeline, POLLIN, 0};
        const int ready = poll(&lifeline, 1, interval);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready > 0) {
            char byte = 0;
            const ssize_t got = read(kLifeline, &byte, 1);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                break;
            }
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        recordSockets(office, sockets, record);
    }

    recordSockets(office, sockets, record);
    kill(-office, SIGKILL);
    // Every process of the office is a descendant of this one, and this one their reaper.
    for (;;) {
        const pid_t ended = waitpid(-1, nullptr, 0);
        if (ended < 0 && errno == ECHILD) {
            break;
        }
    }
    while (groupRemains(office)) {
        kill(-office, SIGKILL);
        usleep(10000);
    }
    std::error_code ignored;
    for (const std::string& path : sockets) {
        fs::remove(path, ignored);
    }
    fs::remove_all(profile, ignored);
    return 0;
}
