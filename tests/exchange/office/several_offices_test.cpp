// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Two LibreOffice programs of the user, each with a spreadsheet: the export writes into the
// one the user worked in last, as the window manager stacks their windows, and into no other.

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace quillmark::testing {

void PrintTo(const Empty&, std::ostream* out) {
    *out << "(empty)";
}

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int run(const std::vector<std::string>& arguments, bool wait = true) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    if (!wait) {
        return child;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window manager on the test's display, as the user's desktop has one.
struct WindowManager {
    explicit WindowManager(const PrivateDisplay& display)
        : displaySet(setenv("DISPLAY", display.name().c_str(), 1) == 0),
          pid(run({"openbox"}, false)) {}
    ~WindowManager() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool displaySet;
    pid_t pid;
};

// The office's soffice.bin once it shows its spreadsheet window.
pid_t shown(const Office& office) {
    const auto limit = Clock::now() + 90s;
    while (Clock::now() < limit) {
        for (const pid_t pid : office.programs()) {
            if (run({"xdotool", "search", "--pid", std::to_string(pid), "--class",
                     "libreoffice-calc"}) == 0) {
                return pid;
            }
        }
        std::this_thread::sleep_for(200ms);
    }
    return 0;
}

// The user brings the office's window to the front and clicks into it.
void click(pid_t office) {
    run({"xdotool", "search", "--pid", std::to_string(office), "--class", "libreoffice-calc",
         "windowactivate", "--sync", "mousemove", "--window", "%1", "400", "400", "click", "1"});
    std::this_thread::sleep_for(500ms);
}

// An export that may ask only the two offices of the test.
ExportSettings settingsFor(const std::string& pipe, const Office& one, const Office& other) {
    ExportSettings settings;
    settings.connection = connectionFor(pipe);
    settings.officeModule = QUILLMARK_OFFICE_MODULE;
    settings.considerOffice = [one = one.profileUrl(), other = other.profileUrl()](
                                  std::string_view url) { return url == one || url == other; };
    return settings;
}

// A new office with windows shows its spreadsheet a while after its window: the first exports
// may find none yet.
ExportOutcome exportOnceReady(const ExportSettings& settings) {
    ExportOutcome outcome = ExportOutcome::NoOffice;
    const auto limit = Clock::now() + 60s;
    do {
        outcome = exportToActiveSheet(settings, {{1, 2}}).outcome;
    } while (outcome != ExportOutcome::Written && Clock::now() < limit);
    return outcome;
}

CellContent firstCell(const std::string& pipe) {
    OfficeClient client(pipe);
    return OfficeClient::read(client.currentSheet(), 1, 1);
}

// Disabled until the read-back is mended: the export writes into the office clicked last (its
// pipe appears), but the test's own client then finds no office accepting on that pipe.
TEST(SeveralOffices, DISABLED_TheExportGoesToTheOfficeTheUserWorkedInLast) {
    const auto pipe = uniquePipeName("several");
    PrivateDisplay display;
    WindowManager manager(display);
    ASSERT_GT(manager.pid, 0);
    Office first(uniquePipeName("first"), {.acceptPipe = false, .display = &display});
    Office second(uniquePipeName("second"), {.acceptPipe = false, .display = &display});
    const pid_t firstPid = shown(first);
    const pid_t secondPid = shown(second);
    ASSERT_GT(firstPid, 0);
    ASSERT_GT(secondPid, 0);

    const auto settings = settingsFor(pipe, first, second);
    const auto pipeOf = [&](pid_t office) { return pipe + "_" + std::to_string(office); };

    // Clicked in one order, then in the other: each export follows the last click.
    click(firstPid);
    click(secondPid);
    ASSERT_EQ(exportOnceReady(settings), ExportOutcome::Written);
    EXPECT_EQ(firstCell(pipeOf(secondPid)), CellContent(std::string("x")));

    click(firstPid);
    ASSERT_EQ(exportToActiveSheet(settings, {{1, 2}}).outcome, ExportOutcome::Written);
    EXPECT_EQ(firstCell(pipeOf(firstPid)), CellContent(std::string("x")));
    {
        // The second office's spreadsheet holds the first export only.
        OfficeClient client(pipeOf(secondPid));
        const auto sheet = client.currentSheet();
        OfficeClient::write(sheet, 1, 1, CellContent(Empty{}));
    }
    click(firstPid);
    ASSERT_EQ(exportToActiveSheet(settings, {{1, 2}}).outcome, ExportOutcome::Written);
    EXPECT_EQ(firstCell(pipeOf(secondPid)), CellContent(Empty{}));
}

TEST(SeveralOffices, AHeadlessOfficeStartedFirstIsPassedOverAndTwoHeadlessOnesAreNamed) {
    const auto pipe = uniquePipeName("headless_first");
    const auto headlessPipe = uniquePipeName("tool");
    Office headless(headlessPipe);
    OfficeClient(headlessPipe).create("scalc");
    PrivateDisplay display;
    WindowManager manager(display);
    Office windowed(uniquePipeName("user"), {.acceptPipe = false, .display = &display});
    const pid_t windowedPid = shown(windowed);
    ASSERT_GT(windowedPid, 0);

    ASSERT_EQ(exportOnceReady(settingsFor(pipe, headless, windowed)), ExportOutcome::Written);
    EXPECT_EQ(firstCell(headlessPipe), CellContent(Empty{}));
    EXPECT_EQ(firstCell(pipe + "_" + std::to_string(windowedPid)), CellContent(std::string("x")));

    // Two headless offices: neither is plainly the user's.
    const auto otherPipe = uniquePipeName("tool2");
    Office other(otherPipe);
    OfficeClient(otherPipe).create("scalc");
    EXPECT_EQ(exportToActiveSheet(settingsFor(pipe, headless, other), {{1, 2}}).outcome,
              ExportOutcome::SeveralOffices);
    EXPECT_EQ(firstCell(headlessPipe), CellContent(Empty{}));
    EXPECT_EQ(firstCell(otherPipe), CellContent(Empty{}));
}

} // namespace
} // namespace quillmark::testing
