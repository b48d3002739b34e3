// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The digitizer state: everything the window carries from one event to the next.

#include <array>
#include <cstdint>

namespace quillmark {

inline constexpr int kCornerSlots = 2;
inline constexpr int kPointCapacity = 100;
// Slot 0 of the value arrays is never used: point k lives in slot k.
inline constexpr int kValueSlots = kPointCapacity + 1;

// One plain record, fields in their fixed order and widths, all zero at creation.
struct DigitizerState {
    bool calArmed = false;
    bool collecting = false;
    std::int16_t cornerCount = 0;
    std::int16_t pointCount = 0;
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    std::array<float, kCornerSlots> cornerX{};
    std::array<float, kCornerSlots> cornerY{};
    float spanX = 0;
    double spanY = 0;
    std::array<double, kValueSlots> xValues{};
    std::array<double, kValueSlots> yValues{};

    bool operator==(const DigitizerState&) const = default;
};

} // namespace quillmark
