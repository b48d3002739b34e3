// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_discovery.h"

#include "process_file.h"
#include "unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProfileOption = "-env:UserInstallation=";

// True when the real, effective, saved and file-system user ids are all this user's.
bool runsAsUs(const fs::path& process) {
    std::istringstream status(readProcessFile(process / "status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Uid:")) {
            std::istringstream ids(line.substr(4));
            int count = 0;
            for (uid_t id = 0; ids >> id; ++count) {
                if (id != getuid()) {
                    return false;
                }
            }
            return count == 4;
        }
    }
    return false;
}

// The launcher is run by the export, so it must be one that neither another user nor the
// office process itself could have put there.
bool trustedLauncher(const fs::path& launcher) {
    struct stat file {};
    return lstat(launcher.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
           (file.st_uid == 0 || file.st_uid == getuid()) &&
           (file.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(launcher.c_str(), X_OK) == 0;
}

// True when both paths name one file; also where either cannot be read, since then nothing
// tells them apart.
bool sameFile(const fs::path& one, const fs::path& other) {
    struct stat a {};
    struct stat b {};
    return stat(one.c_str(), &a) != 0 || stat(other.c_str(), &b) != 0 ||
           (a.st_dev == b.st_dev && a.st_ino == b.st_ino);
}

// True when the process lives where this program cannot reach its pipes: it sees another root
// than this one, another /tmp (where its pipes are), or a network of its own (whose sockets the
// socket table here does not list), or it runs a program that is not at the path it names
// here. Flatpak and Snap run LibreOffice so, and so do launchers built on bubblewrap that share
// the machine's files but give the office a /tmp or namespaces of its own. Where none of this
// can be read, the office is taken as one of ours and checked as usual.
bool sandboxed(const fs::path& process, const fs::path& program) {
    if (!sameFile(process / "root", "/proc/self/root") ||
        !sameFile(process / "root" / "tmp", "/tmp") ||
        !sameFile(process / "ns" / "net", "/proc/self/ns/net")) {
        return true;
    }
    struct stat file {};
    return lstat(program.c_str(), &file) != 0 && errno == ENOENT;
}

// The X display the process was started on, from its environment; empty where it names none.
// Only ever compared with the program's own.
std::string displayOf(const fs::path& process) {
    const std::string environment = readProcessFile(process / "environ");
    constexpr std::string_view kDisplay = "DISPLAY=";
    std::size_t start = 0;
    while (start < environment.size()) {
        const auto end = std::min(environment.find('\0', start), environment.size());
        const std::string_view variable(environment.data() + start, end - start);
        if (variable.starts_with(kDisplay)) {
            return std::string(variable.substr(kDisplay.size()));
        }
        start = end + 1;
    }
    return {};
}

// The profile URL, or nullopt when the command line gives one that is not a plain local file
// URL: the export passes it on to the launcher and must not pass on anything else.
std::optional<std::string> profileOf(const std::string& commandLine) {
    std::string profile;
    std::size_t start = 0;
    while (start < commandLine.size()) {
        const auto end = std::min(commandLine.find('\0', start), commandLine.size());
        const std::string_view argument(commandLine.data() + start, end - start);
        if (argument.starts_with(kProfileOption)) {
            profile = std::string(argument.substr(kProfileOption.size()));
        }
        start = end + 1;
    }
    if (profile.empty()) {
        return profile;
    }
    if (!profile.starts_with("file:///") || profile.size() > 1024) {
        return std::nullopt;
    }
    for (const unsigned char c : profile) {
        if (c < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    return profile;
}

bool startedHeadless(const std::string& commandLine) {
    std::size_t start = 0;
    while (start < commandLine.size()) {
        const auto end = std::min(commandLine.find('\0', start), commandLine.size());
        const std::string_view argument(commandLine.data() + start, end - start);
        if (argument == "--headless" || argument == "-headless" || argument == "--invisible" ||
            argument == "-invisible") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The single-instance pipe among the sockets the process listens on.
std::string instancePipeOf(const std::set<std::string>& inodes,
                           const std::vector<NamedSocket>& table) {
    const std::string prefix = pipeSocketPath("SingleOfficeIPC_");
    for (const NamedSocket& socket : table) {
        if (socket.listening && inodes.contains(socket.inode) &&
            socket.path.string().starts_with(prefix)) {
            return socket.path.string();
        }
    }
    return {};
}

} // namespace

std::vector<RunningOffice> findOwnOffices(const OfficeFilter& consider) {
    std::vector<RunningOffice> offices;
    std::optional<std::vector<NamedSocket>> table;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const fs::path process = entry->path();
        std::error_code ignored;
        // The kernel's own record of the program, which the process cannot change.
        const fs::path program = fs::read_symlink(process / "exe", ignored);
        if (ignored || program.filename() != "soffice.bin" || !program.is_absolute() ||
            !runsAsUs(process)) {
            continue;
        }
        const std::string commandLine = readProcessFile(process / "cmdline");
        const auto profile = profileOf(commandLine);
        if (!profile || (consider && !consider(*profile))) {
            continue;
        }
        if (sandboxed(process, program)) {
            offices.push_back(
                {static_cast<pid_t>(std::stol(name)), true, {}, *profile, {}, false, {}});
            continue;
        }
        const fs::path launcher = program.parent_path() / "soffice";
        if (!trustedLauncher(launcher)) {
            continue;
        }
        if (!table) {
            table = namedSockets();
        }
        const std::string pipe = instancePipeOf(socketInodes(process), *table);
        if (pipe.empty()) {
            continue;
        }
        const bool headless = startedHeadless(commandLine);
        offices.push_back({static_cast<pid_t>(std::stol(name)), false, launcher.string(), *profile,
                           pipe, headless, headless ? std::string() : displayOf(process)});
    }
    return offices;
}

bool listensOn(pid_t pid, const std::string& path) {
    const auto inodes = socketInodes(fs::path("/proc") / std::to_string(pid));
    for (const NamedSocket& socket : namedSockets()) {
        if (socket.listening && socket.path == path && inodes.contains(socket.inode)) {
            return true;
        }
    }
    return false;
}

} // namespace quillmark
