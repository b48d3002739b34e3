// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the window does while one of its actions waits on a worker.

#include "input_blocker.h"

#include <Qt>

#include <functional>
#include <utility>

namespace quillmark {

// While it exists the window drops the user's input, as a modal box would, and shows the
// cursor given instead of its own; onEscape, when given, hears Esc.
class BusyWait {
public:
    explicit BusyWait(Qt::CursorShape cursor, std::function<void()> onEscape = {});
    ~BusyWait();
    BusyWait(const BusyWait&) = delete;
    BusyWait& operator=(const BusyWait&) = delete;

private:
    InputBlocker blocker_;
};

// Calls the callback that carries the window's action with the arguments given, once. Taken
// out first: the action ends when the callback goes, after the call, so that the window is
// free again only once the outcome is shown.
template <class Callback, class... Args> void endWith(Callback& ended, Args&&... args) {
    const Callback taken = std::exchange(ended, nullptr);
    taken(std::forward<Args>(args)...);
}

} // namespace quillmark
