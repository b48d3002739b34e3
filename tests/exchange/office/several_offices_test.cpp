// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Two LibreOffice programs of the user: the export writes into the one the user worked in last,
// as the program's display shows their windows, and into no other; where that cannot be told
// it writes nowhere and says why, and a display that never answers holds it no longer than its
// time limit.

#include "office_fixture.h"
#include "spreadsheet_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmark {
void PrintTo(ExportOutcome outcome, std::ostream* out) {
    *out << "outcome " << static_cast<int>(outcome);
}
} // namespace quillmark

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

// The office's soffice.bin once the display shows its window of the class (its spreadsheet by
// default). Only mapped windows of that process: the office also makes a window it never shows,
// of the same class, and xdotool matches any one condition unless told otherwise.
pid_t shown(const Office& office, const char* windowClass = "libreoffice-calc") {
    const auto limit = Clock::now() + 90s;
    while (Clock::now() < limit) {
        for (const pid_t pid : office.programs()) {
            if (run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid),
                     "--class", windowClass}) == 0) {
                return pid;
            }
        }
        std::this_thread::sleep_for(200ms);
    }
    return 0;
}

// The user brings the office's spreadsheet window to the front and clicks into it; --sync waits
// for the window manager, bounded in case it never acts.
void click(pid_t office) {
    const int status = run({"timeout",
                            "20",
                            "xdotool",
                            "search",
                            "--all",
                            "--onlyvisible",
                            "--pid",
                            std::to_string(office),
                            "--class",
                            "libreoffice-calc",
                            "windowactivate",
                            "--sync",
                            "%1",
                            "mousemove",
                            "--window",
                            "%1",
                            "400",
                            "400",
                            "click",
                            "1"});
    EXPECT_EQ(status, 0) << (status == 124 ? "waited 20 s for the window manager to bring to the "
                                             "front the spreadsheet window of office "
                                           : "xdotool could not click into the spreadsheet "
                                             "window of office ")
                         << office;
    std::this_thread::sleep_for(500ms);
}

// An export that may ask only the two offices of the test.
ExportSettings settingsFor(const std::string& pipe, const Office& one, const Office& other) {
    auto settings = exportSettingsFor(pipe);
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

// Read back, and emptied for the next export, through the office's own pipe.
CellContent takeFirstCell(const std::string& pipe) {
    OfficeClient client(pipe);
    const auto sheet = client.currentSheet();
    const CellContent content = OfficeClient::read(sheet, 1, 1);
    OfficeClient::write(sheet, 1, 1, CellContent(Empty{}));
    return content;
}

TEST(SeveralOffices, TheExportGoesToTheOfficeClickedLast) {
    const auto pipe = uniquePipeName("several");
    PrivateDisplay display;
    WindowManager manager(display);
    ASSERT_GT(manager.pid, 0) << "openbox did not start";
    // Each office accepts a pipe of the test's own too, for reading back whichever the export
    // chose.
    const std::vector<std::string> own{uniquePipeName("first"), uniquePipeName("second")};
    Office first(own[0], {.display = &display});
    Office second(own[1], {.display = &display});
    const std::vector<pid_t> pids{shown(first), shown(second)};
    ASSERT_GT(pids[0], 0) << "waited 90 s for the first office's spreadsheet window";
    ASSERT_GT(pids[1], 0) << "waited 90 s for the second office's spreadsheet window";
    const auto settings = settingsFor(pipe, first, second);

    // In this order: after the first row each office already holds a pipe of an earlier
    // export, which must not draw the points to it.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int expected;
    };
    const std::vector<Case> cases{
        {"the second clicked last", {0, 1}, 1},
        {"then the first, while the second holds the export's pipe", {1, 0}, 0},
        {"back to the second, each holding a pipe", {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int office : c.clicks) {
            click(pids[office]);
        }
        EXPECT_EQ(exportOnceReady(settings), ExportOutcome::Written);
        for (int office = 0; office < 2; ++office) {
            SCOPED_TRACE(office == 0 ? "first office" : "second office");
            EXPECT_EQ(takeFirstCell(own[office]),
                      office == c.expected ? CellContent(std::string("x")) : CellContent(Empty{}));
        }
    }
}

TEST(SeveralOffices, AHeadlessOfficeStartedFirstIsPassedOverAndTwoHeadlessOnesAreNamed) {
    const auto pipe = uniquePipeName("headless_first");
    const auto headlessPipe = uniquePipeName("tool");
    Office headless(headlessPipe);
    OfficeClient(headlessPipe).create("scalc");
    PrivateDisplay display;
    WindowManager manager(display);
    const auto windowedPipe = uniquePipeName("user");
    Office windowed(windowedPipe, {.display = &display});
    ASSERT_GT(shown(windowed), 0) << "waited 90 s for the office's spreadsheet window";

    ASSERT_EQ(exportOnceReady(settingsFor(pipe, headless, windowed)), ExportOutcome::Written);
    EXPECT_EQ(takeFirstCell(headlessPipe), CellContent(Empty{}));
    EXPECT_EQ(takeFirstCell(windowedPipe), CellContent(std::string("x")));

    // Two headless offices: neither is plainly the user's.
    const auto otherPipe = uniquePipeName("tool2");
    Office other(otherPipe);
    OfficeClient(otherPipe).create("scalc");
    EXPECT_EQ(exportToActiveSheet(settingsFor(pipe, headless, other), {{1, 2}}).outcome,
              ExportOutcome::SeveralOffices);
    EXPECT_EQ(takeFirstCell(headlessPipe), CellContent(Empty{}));
    EXPECT_EQ(takeFirstCell(otherPipe), CellContent(Empty{}));
}

// Without a window manager nothing keeps an order of the windows, but an office showing only
// its Start Center is still not where the user's spreadsheet is.
TEST(SeveralOffices, WithoutAWindowManagerTheSpreadsheetBeatsAStartCenter) {
    const auto pipe = uniquePipeName("no_manager");
    PrivateDisplay display;
    ASSERT_EQ(setenv("DISPLAY", display.name().c_str(), 1), 0);
    const std::vector<std::string> own{uniquePipeName("start_center"), uniquePipeName("calc")};
    Office startCenter(own[0], {.display = &display});
    Office calc(own[1], {.display = &display});
    ASSERT_GT(shown(startCenter), 0);
    ASSERT_GT(shown(calc), 0);
    // The user closes the first office's spreadsheet window; its Start Center takes its place.
    const pid_t first = shown(startCenter);
    ASSERT_EQ(run({"timeout", "20", "xdotool", "search", "--all", "--onlyvisible", "--pid",
                   std::to_string(first), "--class", "libreoffice-calc", "windowfocus", "--sync",
                   "%1", "key", "ctrl+w"}),
              0);
    ASSERT_GT(shown(startCenter, "libreoffice-startcenter"), 0);

    EXPECT_EQ(exportOnceReady(settingsFor(pipe, startCenter, calc)), ExportOutcome::Written);
    EXPECT_EQ(takeFirstCell(own[1]), CellContent(std::string("x")));
}

// An office on another X display (another session, a remote desktop) is not the one the user
// works in on this one; with only offices elsewhere, the text says so.
TEST(SeveralOffices, AnOfficeOnAnotherDisplayRanksBelowTheOneHereAndOnlyOthersAreNamed) {
    const auto pipe = uniquePipeName("displays");
    PrivateDisplay here;
    PrivateDisplay there;
    const std::vector<std::string> own{uniquePipeName("there"), uniquePipeName("here")};
    Office elsewhere(own[0], {.display = &there});
    Office local(own[1], {.display = &here});
    ASSERT_EQ(setenv("DISPLAY", there.name().c_str(), 1), 0);
    ASSERT_GT(shown(elsewhere), 0);
    ASSERT_EQ(setenv("DISPLAY", here.name().c_str(), 1), 0);
    ASSERT_GT(shown(local), 0);
    const auto settings = settingsFor(pipe, elsewhere, local);

    // Raised last on its own display, the office there still does not take the points.
    EXPECT_EQ(exportOnceReady(settings), ExportOutcome::Written);
    EXPECT_EQ(takeFirstCell(own[0]), CellContent(Empty{}));
    EXPECT_EQ(takeFirstCell(own[1]), CellContent(std::string("x")));

    PrivateDisplay third;
    ASSERT_EQ(setenv("DISPLAY", third.name().c_str(), 1), 0);
    EXPECT_EQ(exportToActiveSheet(settings, {{1, 2}}).outcome, ExportOutcome::OfficesElsewhere);
    EXPECT_EQ(takeFirstCell(own[0]), CellContent(Empty{}));
    EXPECT_EQ(takeFirstCell(own[1]), CellContent(Empty{}));
}

// A socket at a free display's path that takes connections and never answers, as a hung X
// server does.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int number = 700; number < 1000 && fd_ < 0; ++number) {
            struct stat file {};
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (lstat(path.c_str(), &file) == 0 || lstat(lock.c_str(), &file) == 0) {
                continue;
            }
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            path.copy(address.sun_path, sizeof address.sun_path - 1);
            if (fd >= 0 &&
                bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                listen(fd, 8) == 0) {
                fd_ = fd;
                path_ = path;
                name_ = ":" + std::to_string(number);
            } else if (fd >= 0) {
                close(fd);
            }
        }
    }
    ~SilentDisplay() {
        if (fd_ >= 0) {
            close(fd_);
            unlink(path_.c_str());
        }
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string path_;
    std::string name_;
};

TEST(SeveralOffices, ADisplayThatNeverAnswersHoldsTheExportNoLongerThanItsTimeLimit) {
    const auto pipe = uniquePipeName("silent_display");
    const std::vector<std::string> own{uniquePipeName("tool"), uniquePipeName("tool2")};
    Office first(own[0]);
    Office second(own[1]);
    OfficeClient(own[0]).create("scalc");
    OfficeClient(own[1]).create("scalc");
    SilentDisplay silent;
    ASSERT_FALSE(silent.name().empty());
    ASSERT_EQ(setenv("DISPLAY", silent.name().c_str(), 1), 0);

    auto settings = settingsFor(pipe, first, second);
    settings.timeLimit = 1500ms;
    // The export's thread writes here and may outlive the call that gave up on it.
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    const auto lines = std::make_shared<Lines>();
    settings.recordStep = [lines](std::string_view step, std::string_view detail) {
        const std::lock_guard lock(lines->mutex);
        lines->lines.push_back(std::string(step) + ": " + std::string(detail));
    };
    const ExportReport report = exportToActiveSheet(settings, {{1, 2}});
    EXPECT_EQ(report.outcome, ExportOutcome::NoAnswer);
    // The export's own thread came back with its report: the abort woke its wait on the
    // display, rather than the caller giving up on a thread left waiting.
    const std::lock_guard lock(lines->mutex);
    ASSERT_FALSE(lines->lines.empty());
    EXPECT_EQ(lines->lines.back(), "ended: " + exportStatusText(report, 1))
        << ::testing::PrintToString(lines->lines);
}

} // namespace
} // namespace quillmark::testing
