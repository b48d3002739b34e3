// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Runs after the office tests and fails when any of their offices left something behind: an
// office process of a test profile, a profile, or a socket that an office listened on.
//
//   office_leftovers <folder of the test offices>
//
// The folder holds the profiles and, beside each, the record of the sockets its office
// listened on. A test process that was killed leaves its office's guard to clean up, which
// may take a moment, so the check waits a while before it fails. Records whose sockets are
// all gone are removed, so that the next run checks only its own.

#include "process_listing.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillmark::testing::forEachId;
using quillmark::testing::present;

// Everything left behind, one line each.
std::vector<std::string> leftovers(const fs::path& root) {
    std::vector<std::string> found;
    const std::string profileOption = "-env:UserInstallation=file://" + root.string() + "/";
    forEachId("/proc", [&](const fs::path& process) {
        const std::string commandLine = quillmark::readProcessFile(process / "cmdline");
        if (commandLine.find(profileOption) != std::string::npos) {
            std::error_code ignored;
            found.push_back("process " + process.filename().string() + " " +
                            fs::read_symlink(process / "exe", ignored).string());
        }
    });
    std::error_code error;
    for (fs::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path path = entry->path();
        if (path.extension() == ".sockets") {
            std::ifstream record(path);
            for (std::string socket; std::getline(record, socket);) {
                if (present(socket)) {
                    found.push_back("socket " + socket);
                }
            }
        } else if (path.filename().string().starts_with("qmtest-profile-")) {
            found.push_back("profile " + path.string());
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: office_leftovers <folder of the test offices>\n");
        return 2;
    }
    const fs::path root = argv[1];
    if (!present(root)) {
        return 0;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto found = leftovers(root);
    while (!found.empty() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        found = leftovers(root);
    }
    for (const std::string& line : found) {
        std::printf("left behind: %s\n", line.c_str());
    }
    if (!found.empty()) {
        return 1;
    }
    std::error_code error;
    for (fs::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".sockets") {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
    return 0;
}
