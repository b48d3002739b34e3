// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "process_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace quillmark {

// Gives an empty string when the file cannot be opened, and what was read so far when a later read
// fails; the caller cannot tell either from a short file.
std::string readProcessFile(const std::filesystem::path& path) {
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return text;
    }
    // Files under /proc report no useful size, so the text is gathered in chunks until a read
    // returns 0.
    std::array<char, 4096> chunk;
    for (;;) {
        const ssize_t count = ::read(file, chunk.data(), chunk.size());
        if (count > 0) {
            text.append(chunk.data(), static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(file);
    return text;
}

std::vector<NamedSocket> namedSockets() {
    constexpr unsigned long kAcceptingConnections = 0x10000;
    std::vector<NamedSocket> sockets;
    std::istringstream table(readProcessFile("/proc/net/unix"));
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, path;
        // A socket without a path has only seven fields, so the eighth extraction fails and the
        // line is left out.
        if (fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path) {
            unsigned long value = 0;
            // The flags are hexadecimal without a prefix: "00010000" reads as 0x10000 and counts
            // as listening.
            const auto [end, error] =
                std::from_chars(flags.data(), flags.data() + flags.size(), value, 16);
            const bool listening = error == std::errc{} && (value & kAcceptingConnections) != 0;
            sockets.push_back({inode, listening, path});
        }
    }
    return sockets;
}

std::set<std::string> socketInodes(const std::filesystem::path& process) {
    std::set<std::string> inodes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(process / "fd", error), end;
         !error && entry != end; entry.increment(error)) {
        // A descriptor closed since the listing gives an empty target, which fails the test below.
        std::error_code ignored;
        const std::string target = std::filesystem::read_symlink(entry->path(), ignored).string();
        if (target.starts_with("socket:[") && target.ends_with("]")) {
            // Takes off the 8 characters before the number and the bracket after it:
            // "socket:[12345]" has 14, so 5 remain, "12345".
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    return inodes;
}

} // namespace quillmark
