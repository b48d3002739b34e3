// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "actions.h"
#include "calibration.h"
#include "hints.h"
#include "point_capture.h"

namespace quillmark {

Effects pressPicture(DigitizerState& state, const PressInput& input) {
    Effects effects;
    // Each condition is tested as its step begins: the second corner press runs the
    // completion step too, and a capture press redraws the frame before it stores a point.
    const bool armed = state.calArmed;
    if (armed) {
        cornerStep(state, input.point, effects);
    }
    if (state.cornerCount == kCornerSlots) {
        completionStep(state, input.area, effects);
    }
    const bool collecting = state.collecting;
    if (collecting) {
        captureStep(state, input, effects);
    }
    if (!armed && !collecting) {
        effects.push_back(ShowHint{idlePressHint()});
    }
    return effects;
}

} // namespace quillmark
