// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The corner calibration: Margines, the corner step and the completion step of a press.

#include "digitizer_state.h"
#include "effects.h"
#include "geometry.h"

namespace quillmark {

// Stores the press as the next corner and asks for the second one.
void cornerStep(DigitizerState& state, PicturePoint press, Effects& effects);

// Draws the frame between the two corners and forms the spans from them.
void completionStep(DigitizerState& state, const PictureArea& area, Effects& effects);

} // namespace quillmark
