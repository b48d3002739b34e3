// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the office tests, the office guard and the check after the tests read of the machine's
// processes and files: the listing of /proc, a process's group, whether a path is there.

#include "process_file.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace quillmark::testing {

// Calls visit for every process in /proc, or every thread in /proc/<pid>/task. Processes and
// threads come and go while the directory is read, so errors only end the listing early.
template <typename Visit> void forEachId(const std::filesystem::path& directory, Visit visit) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            visit(entry->path());
        }
    }
}

// The text of a /proc stat file after the command name, which may itself hold blanks.
inline std::string statFields(const std::filesystem::path& path) {
    const std::string stat = readProcessFile(path);
    const auto end = stat.rfind(')');
    return end == std::string::npos ? std::string() : stat.substr(end + 2);
}

// True when the process listed in /proc belongs to the process group.
inline bool inGroup(const std::filesystem::path& process, pid_t group) {
    std::istringstream fields(statFields(process / "stat"));
    char state = 0;
    long parent = 0;
    long processGroup = 0;
    return fields >> state >> parent >> processGroup && processGroup == group;
}

// True when anything, a dangling link or a socket included, stands at the path.
inline bool present(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(path, ignored).type() !=
           std::filesystem::file_type::not_found;
}

} // namespace quillmark::testing
