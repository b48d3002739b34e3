// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The window changes that an action of the core causes, as small values in their order.

#include "colours.h"
#include "geometry.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quillmark {

// The guide labels lblMsg1(0) "Start Drag from This Side" and lblMsg1(1) "Stop Drag This Side".
enum class Guide { Start = 0, Stop = 1 };

// The crosshair lines: Line3 is the vertical one, Line4 the horizontal one.
enum class CrosshairLine { Line3 = 3, Line4 = 4 };

// The calibration frame is drawn in pure blue.
inline constexpr std::uint32_t kFrameColour = kBlue;

struct ShowGuide {
    Guide guide;
    bool operator==(const ShowGuide&) const = default;
};
struct HideGuide {
    Guide guide;
    bool operator==(const HideGuide&) const = default;
};
// Wipes every drawing from the window's surface; the controls stay.
struct ClearSurface {
    bool operator==(const ClearSurface&) const = default;
};
// The calibration frame: the rectangle with p0 and p1 as opposite corners.
struct DrawFrame {
    WindowPoint p0;
    WindowPoint p1;
    std::uint32_t colour = kFrameColour;
    bool operator==(const DrawFrame&) const = default;
};
// Text of a value box, txtX(2) or txtY(2).
struct SetValueText {
    Axis axis;
    std::string text;
    bool operator==(const SetValueText&) const = default;
};
struct ShowLine {
    CrosshairLine line;
    bool operator==(const ShowLine&) const = default;
};
// End points of a crosshair line in window coordinates.
struct PlaceLine {
    CrosshairLine line;
    WindowPoint from;
    WindowPoint to;
    bool operator==(const PlaceLine&) const = default;
};
// Caption of a readout label, lblx or lbly.
struct SetReadout {
    Axis axis;
    std::string text;
    bool operator==(const SetReadout&) const = default;
};
// A short sentence for the status line: what is missing for the action to work.
struct ShowHint {
    std::string text;
    bool operator==(const ShowHint&) const = default;
};
struct ClearHint {
    bool operator==(const ClearHint&) const = default;
};
// Text for the system clipboard, which the user can paste into any program.
struct CopyToClipboard {
    std::string text;
    bool operator==(const CopyToClipboard&) const = default;
};
// The one message of a failed export, which the user has to close.
struct ShowExportFailure {
    bool operator==(const ShowExportFailure&) const = default;
};

using Effect =
    std::variant<ShowGuide, HideGuide, ClearSurface, DrawFrame, SetValueText, ShowLine, PlaceLine,
                 SetReadout, ShowHint, ClearHint, CopyToClipboard, ShowExportFailure>;
using Effects = std::vector<Effect>;

// One line per effect, for failure messages and logs of a test.
[[nodiscard]] std::string describe(const Effect& effect);
std::ostream& operator<<(std::ostream& out, const Effect& effect);

} // namespace quillmark
