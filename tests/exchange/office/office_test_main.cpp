// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The entry point of the tests that talk to a real office.

#include "office_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <vector>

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
    return RUN_ALL_TESTS();
}
