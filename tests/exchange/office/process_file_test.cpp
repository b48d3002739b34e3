// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "process_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// A plain file longer than one read, to show that nothing past the first read is lost.
fs::path longFile(const std::string& text) {
    const fs::path path =
        fs::temp_directory_path() / ("quillmark_process_file_" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(ProcessFile, ReadsWhatIsThereAndNeverThrowsWhenTheReadFails) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += std::to_string(i) + ' ';
    }
    const fs::path file = longFile(text);
    const std::string self = readProcessFile("/proc/self/cmdline");
    const std::string program = self.substr(0, self.find('\0'));

    struct Case {
        const char* name;
        fs::path path;
        std::string expected;
    };
    const Case cases[] = {
        {"a file of many reads", file, text},
        // The kernel opens a directory but fails its read, as it fails the read of a
        // process's file once the process has gone.
        {"a read the kernel fails", "/proc/self", ""},
        {"a process that is not there", "/proc/999999999/cmdline", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string read;
        ASSERT_NO_THROW(read = readProcessFile(c.path));
        EXPECT_EQ(read, c.expected);
    }
    EXPECT_TRUE(program.ends_with("process_file_test")) << program;
    std::remove(file.c_str());
}

} // namespace
} // namespace quillmark
