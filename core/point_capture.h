// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The capture step of a press: one (x, y) pair into the store and the value boxes.

#include "actions.h"

namespace quillmark {

// Stores nothing and only hints when the store is full or a value cannot be computed, so
// slots 1 to pointCount always hold complete pairs.
void captureStep(DigitizerState& state, const PressInput& input, Effects& effects);

} // namespace quillmark
