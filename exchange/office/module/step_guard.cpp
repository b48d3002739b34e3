// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "step_guard.h"

#include "spawn_in_group.h"

#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmark {
namespace {

// The guard beside this module, wherever the module was loaded from.
std::string guardProgram() {
    Dl_info module{};
    if (dladdr(reinterpret_cast<const void*>(&guardProgram), &module) == 0 ||
        module.dli_fname == nullptr) {
        return {};
    }
    return (std::filesystem::path(module.dli_fname).parent_path() / kStepGuardProgram).string();
}

} // namespace

StepGuard::StepGuard(const std::shared_ptr<UnixSocket>& socket, const UnixSocket& exportLink,
                     const std::string& protocol, const std::string& object) {
    const std::string program = guardProgram();
    int lifeline[2];
    if (!socket || program.empty() || pipe2(lifeline, O_CLOEXEC) != 0) {
        return;
    }
    // Above the descriptors the guard is handed, so that handing one over cannot clobber the
    // other, and closed in every program this process starts.
    const int office = fcntl(socket->fd(), F_DUPFD_CLOEXEC, 10);
    const int end = fcntl(lifeline[0], F_DUPFD_CLOEXEC, 10);
    const int link = fcntl(exportLink.fd(), F_DUPFD_CLOEXEC, 10);
    close(lifeline[0]);
    if (office < 0 || end < 0 || link < 0) {
        close(office);
        close(end);
        close(link);
        close(lifeline[1]);
        return;
    }
    std::string name = kStepGuardProgram;
    std::vector<char*> arguments{name.data(), const_cast<char*>(protocol.c_str()),
                                 const_cast<char*>(object.c_str()), nullptr};
    // The office's link on descriptor 3, the lifeline's end on 4, the export's link on 5,
    // nothing else.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, office, 3);
    posix_spawn_file_actions_adddup2(&files, end, 4);
    posix_spawn_file_actions_adddup2(&files, link, 5);
    const pid_t child = spawnInGroup(program.c_str(), files, arguments.data());
    posix_spawn_file_actions_destroy(&files);
    close(office);
    close(end);
    close(link);
    if (child == 0) {
        close(lifeline[1]);
        return;
    }
    guard_ = child;
    lifeline_ = lifeline[1];
}

StepGuard::~StepGuard() {
    if (guard_ < 0) {
        return;
    }
    close(lifeline_);
    // The guard ends on its own, at once or once it has closed the step; it is reaped aside, so
    // that the export does not wait for it.
    std::thread([guard = guard_] {
        while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

void StepGuard::standDown() {
    if (guard_ >= 0) {
        [[maybe_unused]] const auto said = write(lifeline_, "d", 1);
    }
}

} // namespace quillmark
