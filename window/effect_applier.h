// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Turns each change the core asks for into one call on the widget it names.

#include "effects.h"
#include "form1_controls.h"

class QStatusBar;

namespace quillmark {

// What the core's effects are applied to: the window's controls, and its status line.
struct EffectTargets {
    const Form1Controls& controls;
    QStatusBar* statusLine = nullptr;
};

void applyEffects(const Effects& effects, const EffectTargets& targets);

} // namespace quillmark
