// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Reads what the kernel keeps for each process under /proc: its files and its sockets.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quillmark {

// The whole text of the file, or as much of it as could be read. A process may end between
// the opening and the reading of its files, and the kernel then fails the read: that, like a
// missing file, yields what was read so far and never throws, so a process that ends while
// the export looks for offices cannot end the export or the program with it.
[[nodiscard]] std::string readProcessFile(const std::filesystem::path& path);

// A Unix socket with a path, as /proc/net/unix lists it.
struct NamedSocket {
    std::string inode;
    bool listening = false; // accepts connections
    std::filesystem::path path;
};

// Every Unix socket on the machine that has a path.
[[nodiscard]] std::vector<NamedSocket> namedSockets();

// The inodes of the sockets the process (a /proc/<pid> folder) holds open.
[[nodiscard]] std::set<std::string> socketInodes(const std::filesystem::path& process);

} // namespace quillmark
