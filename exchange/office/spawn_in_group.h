// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once

// Starting a helper process (the office's launcher, the undo guard) in a process group of its
// own. Defined in full here because the office module, which links none of the program's code,
// starts one too.

#include <csignal>
#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace quillmark {

// Starts `path` with `arguments` (ending in a null pointer) and the descriptors `files` sets up,
// in a process group of its own, so that what ends the program's group does not end it, with
// no signal blocked and SIGPIPE at its default: the program ignores SIGPIPE, and an ignored
// signal would stay ignored in the child. The child's pid, or 0 when it could not be started.
inline pid_t spawnInGroup(const char* path, const posix_spawn_file_actions_t& files,
                          char* const* arguments) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    pid_t child = 0;
    const int failed = posix_spawn(&child, path, &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? child : 0;
}

} // namespace quillmark
