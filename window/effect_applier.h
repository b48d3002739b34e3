// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Turns each change the core asks for into one call on the widget it names.

#include "effects.h"

#include <array>

class QLabel;
class QLineEdit;
class QStatusBar;

namespace quillmark {

class DrawingSurface;
class LineShape;

// The controls the core's actions write to, and nothing else.
struct EffectTargets {
    std::array<QLabel*, 2> lblMsg1{};
    DrawingSurface* surface = nullptr;
    QLineEdit* txtX2 = nullptr;
    QLineEdit* txtY2 = nullptr;
    LineShape* line3 = nullptr;
    LineShape* line4 = nullptr;
    QLabel* lblx = nullptr;
    QLabel* lbly = nullptr;
    QStatusBar* statusLine = nullptr;
};

void applyEffects(const Effects& effects, const EffectTargets& targets);

} // namespace quillmark
