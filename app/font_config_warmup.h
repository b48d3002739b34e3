// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Start-up: reads the system's font configuration on a thread of its own while the toolkit
// connects to the display, so that the window's first text finds it ready.
#pragma once

#include <thread>

namespace quillmark {

// Reads the font configuration on its own thread from construction; waits for it at
// destruction, or at wait().
class FontConfigWarmup {
public:
    FontConfigWarmup();
    ~FontConfigWarmup();
    FontConfigWarmup(const FontConfigWarmup&) = delete;
    FontConfigWarmup& operator=(const FontConfigWarmup&) = delete;

    void wait();

private:
    std::thread reader_;
};

} // namespace quillmark
