// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_discovery.h"

#include "process_file.h"
#include "unix_socket.h"
#include "window_stacking.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <tuple>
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

// True when the process sees another root than this one, or runs a program that is not at
// the path it names here: the two marks of a sandbox such as Flatpak's or Snap's, whose
// processes show in /proc while their files, /tmp and its pipes among them, are their own.
// Where the root cannot be read, the office is taken as one of ours and checked as usual.
bool sandboxed(const fs::path& process, const fs::path& program) {
    struct stat theirs {};
    struct stat ours {};
    if (stat((process / "root").c_str(), &theirs) == 0 && stat("/proc/self/root", &ours) == 0 &&
        (theirs.st_dev != ours.st_dev || theirs.st_ino != ours.st_ino)) {
        return true;
    }
    struct stat file {};
    return lstat(program.c_str(), &file) != 0 && errno == ENOENT;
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
            offices.push_back({static_cast<pid_t>(std::stol(name)), true, {}, *profile, {}});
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
        offices.push_back({static_cast<pid_t>(std::stol(name)), false, launcher.string(), *profile,
                           pipe, startedHeadless(commandLine)});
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

std::optional<std::size_t>
officeWorkedInLast(const std::vector<RunningOffice>& offices,
                   const std::optional<std::vector<StackedWindow>>& windows,
                   std::optional<std::size_t> holder) {
    // Rank of each office: spreadsheet window, any window, then how high its highest window
    // stands; an office with windows the window manager does not list cannot be placed.
    struct Rank {
        bool spreadsheet = false;
        bool windowed = false;
        std::size_t height = 0; // 0 for the top of the stack
    };
    std::vector<std::optional<Rank>> ranks;
    for (const RunningOffice& office : offices) {
        if (office.headless) {
            ranks.push_back(Rank{});
            continue;
        }
        std::optional<Rank> rank;
        for (std::size_t k = 0; windows && k < windows->size(); ++k) {
            if ((*windows)[k].pid != office.pid) {
                continue;
            }
            if (!rank) {
                rank = Rank{false, true, k};
            }
            rank->spreadsheet = rank->spreadsheet || (*windows)[k].spreadsheet;
        }
        ranks.push_back(rank);
    }
    const auto key = [](const Rank& r) {
        return std::tuple(r.spreadsheet, r.windowed, r.windowed ? ~r.height : 0);
    };
    std::optional<std::size_t> best;
    bool tie = false;
    for (std::size_t k = 0; k < ranks.size(); ++k) {
        if (!ranks[k]) {
            return std::nullopt;
        }
        if (!best) {
            best = k;
            continue;
        }
        const Rank& a = *ranks[k];
        const Rank& b = *ranks[*best];
        if (key(a) > key(b)) {
            best = k;
            tie = false;
        } else if (key(a) == key(b)) {
            tie = true;
        }
    }
    if (tie && holder && key(*ranks[*holder]) == key(*ranks[*best])) {
        return holder;
    }
    if (tie) {
        return std::nullopt;
    }
    return best;
}

} // namespace quillmark
