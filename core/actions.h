// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The four actions that change the digitizer state, and the move that only reads it.

#include "axis_mapping.h"
#include "digitizer_state.h"
#include "effects.h"
#include "geometry.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The four range boxes' texts as Collect Data reads them.
struct RangeTexts {
    std::string xMin; // txtX(0)
    std::string xMax; // txtX(1)
    std::string yMin; // txtY(0)
    std::string yMax; // txtY(1)
};

// Everything a press on the picture needs besides the state.
struct PressInput {
    PicturePoint point;
    AxisKinds kinds;  // ChkLogx and ChkLogy as they stand at the press
    PictureArea area; // only left and top are used: they place the frame
    std::string_view decimalSeparator = ".";
};

// Everything a pointer move over the picture needs besides the state.
struct MoveInput {
    PicturePoint point;
    AxisKinds kinds;
    PictureArea area; // read afresh at every move: the crosshair spans it
    std::string_view decimalSeparator = ".";
};

// Margines: arms calibration, ends capture, clears the surface, asks for the first corner.
Effects margines(DigitizerState& state);

// Collect Data: reads the ranges and starts capture at slot 1.
Effects collectData(DigitizerState& state, const RangeTexts& ranges);

// A press on the picture: corner step, completion step, capture step, in that order.
Effects pressPicture(DigitizerState& state, const PressInput& input);

// A pointer move: crosshair and readout while capture is on; the state is only read.
[[nodiscard]] Effects movePointer(const DigitizerState& state, const MoveInput& input);

// One captured pair, as the export writes it.
struct CapturedPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CapturedPoint&) const = default;
};

// Slots 1 to pointCount, in the order of capture.
[[nodiscard]] std::vector<CapturedPoint> capturedPoints(const DigitizerState& state);

} // namespace quillmark
