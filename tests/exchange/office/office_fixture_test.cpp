// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// A test office ends with the test process that started it, whichever way that process ends,
// and leaves nothing behind; and it lives as long as the test needs it, not as long as the
// thread that started it.

#include "office_fixture.h"
#include "process_listing.h"
#include "unix_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillmark::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A test process of its own, in a process group of its own, holding an office on the pipe.
struct Holder {
    pid_t pid = -1;
    std::string profileUrl; // empty when the office did not come up
};

Holder startHolder(const std::string& pipeName) {
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string option(kHoldOfficeOption);
    char* const arguments[] = {const_cast<char*>("office-holder"),
                               const_cast<char*>(option.c_str()),
                               const_cast<char*>(pipeName.c_str()), nullptr};
    Holder holder;
    const int failed =
        posix_spawn(&holder.pid, "/proc/self/exe", &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(output[1]);
    if (failed != 0) {
        close(output[0]);
        return {};
    }
    const auto limit = Clock::now() + 120s;
    char c = 0;
    for (pollfd ready{output[0], POLLIN, 0}; Clock::now() < limit;) {
        if (poll(&ready, 1, 100) == 1 && (read(output[0], &c, 1) != 1 || c == '\n')) {
            break;
        }
        if (ready.revents & POLLIN) {
            holder.profileUrl += c;
        }
    }
    close(output[0]);
    if (c != '\n') {
        holder.profileUrl.clear();
    }
    return holder;
}

// Waits until the condition holds, or a generous limit for a busy machine has passed.
template <typename Condition> bool eventually(Condition condition) {
    const auto limit = Clock::now() + 30s;
    while (!condition()) {
        if (Clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(OfficeFixture, AnOfficeEndsWithItsTestProcessAndLeavesNothing) {
    struct Case {
        const char* name;
        bool wholeGroup; // the signal goes to the test's process group, as a shell sends it
        int signalNumber;
    };
    const Case cases[] = {
        {"the test process killed", false, SIGKILL},
        // An abort, as a failed assertion ends a process: the sanitizers take a SIGSEGV for a
        // fault of the program's own and report it.
        {"the test process aborted", false, SIGABRT},
        {"the test's process group killed", true, SIGKILL},
        {"the test process interrupted", true, SIGINT},
    };
    for (const auto& [name, wholeGroup, signalNumber] : cases) {
        SCOPED_TRACE(name);
        const auto pipe = uniquePipeName("held");
        const Holder holder = startHolder(pipe);
        ASSERT_GT(holder.pid, 0);
        ASSERT_FALSE(holder.profileUrl.empty()) << "the office did not come up";
        ASSERT_FALSE(programsWithProfile(holder.profileUrl).empty());
        ASSERT_TRUE(present(pipeSocketPath(pipe)));
        const std::filesystem::path profile =
            holder.profileUrl.substr(std::string("file://").size());
        ASSERT_TRUE(present(profile));

        kill(wholeGroup ? -holder.pid : holder.pid, signalNumber);
        int status = 0;
        waitpid(holder.pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signalNumber);

        EXPECT_TRUE(eventually([&] { return programsWithProfile(holder.profileUrl).empty(); }))
            << "the office still runs";
        EXPECT_TRUE(eventually([&] { return !processMentions(pipe); }))
            << "a process of the office still runs";
        EXPECT_TRUE(eventually([&] { return !present(pipeSocketPath(pipe)); }))
            << "the pipe's socket stayed";
        EXPECT_TRUE(eventually([&] { return !present(profile); })) << "the profile stayed";
    }
}

// The office's end must follow the process, not the thread that started it.
TEST(OfficeFixture, AnOfficeStartedOnAnotherThreadOutlivesThatThread) {
    const auto pipe = uniquePipeName("threaded");
    std::optional<Office> office;
    std::thread([&] { office.emplace(pipe); }).join();
    OfficeClient(pipe).create("scalc");
    EXPECT_EQ(office->programs().size(), 1u);
    OfficeClient client(pipe);
    EXPECT_EQ(client.frameCount(), 1);
}

} // namespace
} // namespace quillmark::testing
