// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The entry point of the tests that talk to a real office.

#include "office_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A call into an office has no time limit of its own: an office that stops answering would
// hold the test until ctest kills it, with nothing said. The waits with a limit of their own
// name what they waited for; whatever else hangs ends the test program at the alarm, naming
// the test, well before ctest's limit. The offices go with the program (see Office).
constexpr unsigned kTestLimitSeconds = 150; // ctest gives each test 240 s
char hungTest[512] = "";

void endHungTest(int) {
    static_assert(kTestLimitSeconds == 150, "the text below names the limit");
    const char said[] = " has not ended within 150 s: it waits for a call into an office, or "
                        "for a process, that does not return\n";
    [[maybe_unused]] auto written = write(STDERR_FILENO, hungTest, std::strlen(hungTest));
    written = write(STDERR_FILENO, said, sizeof(said) - 1);
    _exit(1);
}

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::snprintf(hungTest, sizeof(hungTest), "%s.%s", test.test_suite_name(), test.name());
        alarm(kTestLimitSeconds);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && argv[1] == quillmark::testing::kCloseDocumentOption) {
        return quillmark::testing::closeCurrentDocumentHere(argv[2]);
    }
    if (argc == 3 && argv[1] == quillmark::testing::kHoldOfficeOption) {
        return quillmark::testing::holdOfficeHere(argv[2]);
    }
    // The pipe, how many points (three, or a full store), and the cell to be killed after.
    if (argc == 6 && argv[1] == quillmark::testing::kExportUntilKilledOption) {
        const auto points = std::string_view(argv[3]) == "100"
                                ? quillmark::testing::aHundredPoints()
                                : std::vector<quillmark::CapturedPoint>{{1, 2}, {3, 4}, {5, 6}};
        return quillmark::testing::exportUntilKilledHere(argv[2], points, std::atoi(argv[4]),
                                                         std::atoi(argv[5]));
    }
    // A dying office must not take the test process with it.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    std::signal(SIGALRM, endHungTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}
