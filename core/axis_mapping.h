// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Picture coordinates to axis values, linear or base-10 logarithmic, with exact precisions.

#include "digitizer_state.h"

#include <variant>

namespace quillmark {

enum class AxisKind { Linear, Logarithmic };

// A check box value of 1 selects the logarithmic scale; every other value the linear one.
[[nodiscard]] constexpr AxisKind axisKindFromCheckValue(int value) {
    return value == 1 ? AxisKind::Logarithmic : AxisKind::Linear;
}

struct AxisKinds {
    AxisKind x = AxisKind::Linear;
    AxisKind y = AxisKind::Linear;
};

// Why an evaluation yields no value: the precondition that does not hold.
enum class MappingFailure {
    ZeroSpan,            // no completed calibration, or both corners on one line
    LogRangeNotPositive, // a logarithmic axis whose min or max is 0 or below
    OutOfRange,          // an intermediate or the result leaves the double range
};

// Either the axis value or the reason there is none; never an infinity or a NaN.
using MappingResult = std::variant<double, MappingFailure>;

[[nodiscard]] MappingResult mapX(const DigitizerState& state, float x, AxisKind kind);
[[nodiscard]] MappingResult mapY(const DigitizerState& state, float y, AxisKind kind);

} // namespace quillmark
