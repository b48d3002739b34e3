// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "action_guard.h"

namespace quillmark {

std::optional<ActionGuard::Hold> ActionGuard::enter() {
    if (state_->underWay) {
        return std::nullopt;
    }
    state_->underWay = true;
    return Hold(
        std::shared_ptr<void>(nullptr, [state = state_](void*) { state->underWay = false; }));
}

} // namespace quillmark
