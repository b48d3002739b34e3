// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The entry point of the tests that talk to a real office.

#include "office_fixture.h"

#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv) {
    if (argc == 3 && argv[1] == quillmark::testing::kCloseDocumentOption) {
        return quillmark::testing::closeCurrentDocumentHere(argv[2]);
    }
    if (argc == 3 && argv[1] == quillmark::testing::kHoldOfficeOption) {
        return quillmark::testing::holdOfficeHere(argv[2]);
    }
    if (argc == 3 && argv[1] == quillmark::testing::kExportUntilKilledOption) {
        return quillmark::testing::exportUntilKilledHere(argv[2]);
    }
    // A dying office must not take the test process with it.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
