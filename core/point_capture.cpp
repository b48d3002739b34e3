// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "point_capture.h"

#include "hints.h"
#include "number_text.h"

namespace quillmark {

// Starts a series, appends points to it and copies it out. Points live in slots 1 to pointCount,
// so collectData drops the old series by setting the count to 0 and leaves the arrays as they are.
// It also reads the range texts into the state, so a later edit of a box counts only after the
// next call.
Effects collectData(DigitizerState& state, const RangeTexts& ranges) {
    state.collecting = true;
    state.calArmed = false;
    state.pointCount = 0;
    state.xMin = textToNumber(ranges.xMin);
    state.xMax = textToNumber(ranges.xMax);
    state.yMin = textToNumber(ranges.yMin);
    state.yMax = textToNumber(ranges.yMax);
    return {ClearHint{}};
}

void captureStep(DigitizerState& state, const PressInput& input, Effects& effects) {
    const MappingResult x = mapX(state, input.point.x, input.kinds.x);
    const MappingResult y = mapY(state, input.point.y, input.kinds.y);
    if (auto hint = captureHint(state, x, y)) {
        effects.push_back(ShowHint{std::move(*hint)});
        return;
    }
    // No hint means that there is a free slot and that both results hold a double, which std::get
    // needs, as it throws otherwise. With pointCount 2 the pair goes into slot 3.
    const int n = state.pointCount + 1;
    state.pointCount = static_cast<std::int16_t>(n);
    state.xValues[n] = std::get<double>(x);
    state.yValues[n] = std::get<double>(y);
    effects.push_back(
        SetValueText{Axis::X, numberToText(state.xValues[n], input.decimalSeparator)});
    effects.push_back(
        SetValueText{Axis::Y, numberToText(state.yValues[n], input.decimalSeparator)});
    effects.push_back(ClearHint{});
}

std::vector<CapturedPoint> capturedPoints(const DigitizerState& state) {
    std::vector<CapturedPoint> points;
    const int n = state.pointCount < kPointCapacity ? state.pointCount : kPointCapacity;
    for (int k = 1; k <= n; ++k) {
        points.push_back({state.xValues[k], state.yValues[k]});
    }
    return points;
}

} // namespace quillmark
