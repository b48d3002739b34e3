// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "calibration.h"

#include "actions.h"

namespace quillmark {

Effects margines(DigitizerState& state) {
    state.calArmed = true;
    state.collecting = false;
    state.cornerCount = 0;
    return {ClearSurface{}, ShowGuide{Guide::Start}, ClearHint{}};
}

void cornerStep(DigitizerState& state, PicturePoint press, Effects& effects) {
    // The press that takes the second corner disarms calibration, so there is never a third.
    if (state.cornerCount >= kCornerSlots) {
        return;
    }
    state.cornerCount = static_cast<std::int16_t>(state.cornerCount + 1);
    const int slot = state.cornerCount - 1;
    state.cornerX[slot] = press.x;
    state.cornerY[slot] = press.y;
    effects.push_back(ShowGuide{Guide::Stop});
    effects.push_back(HideGuide{Guide::Start});
}

void completionStep(DigitizerState& state, const PictureArea& area, Effects& effects) {
    const WindowPoint p0{area.left + state.cornerX[0], area.top + state.cornerY[0]};
    const WindowPoint p1{area.left + state.cornerX[1], area.top + state.cornerY[1]};
    effects.push_back(DrawFrame{p0, p1, kFrameColour});
    state.spanX = state.cornerX[1] - state.cornerX[0];
    // Formed in single precision like the corners, then held as a double.
    const float spanY = state.cornerY[1] - state.cornerY[0];
    state.spanY = spanY;
    state.calArmed = false;
    effects.push_back(HideGuide{Guide::Stop});
}

} // namespace quillmark
