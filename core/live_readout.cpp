// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "actions.h"
#include "hints.h"
#include "number_text.h"

namespace quillmark {
namespace {

// Answers a pointer move, while points are being collected, with the effects for the crosshair,
// the two readouts and the hint. movePointer maps the pointer's position to axis values, and
// readoutText makes each a rounded text or an empty one. The same results go to captureHint. The
// state is const, so a move stores nothing.
std::string readoutText(const MappingResult& result, std::string_view decimalSeparator) {
    if (const double* value = std::get_if<double>(&result)) {
        return numberToText(roundToThousandths(*value), decimalSeparator);
    }
    // A stale number would pass for the value under the pointer: show nothing instead.
    return {};
}

} // namespace

Effects movePointer(const DigitizerState& state, const MoveInput& input) {
    if (!state.collecting) {
        return {};
    }
    const PictureArea& area = input.area;
    // The lines need window coordinates, the mapping below picture coordinates: with area.left 300
    // and point.x 450, Line3 stands at 750 while mapX still gets 450.
    const float pointerX = area.left + input.point.x;
    const float pointerY = area.top + input.point.y;
    Effects effects{
        ShowLine{CrosshairLine::Line3},
        ShowLine{CrosshairLine::Line4},
        PlaceLine{CrosshairLine::Line3, {pointerX, area.top}, {pointerX, area.top + area.height}},
        PlaceLine{CrosshairLine::Line4, {area.left, pointerY}, {area.left + area.width, pointerY}},
    };
    const MappingResult x = mapX(state, input.point.x, input.kinds.x);
    effects.push_back(SetReadout{Axis::X, readoutText(x, input.decimalSeparator)});
    const MappingResult y = mapY(state, input.point.y, input.kinds.y);
    effects.push_back(SetReadout{Axis::Y, readoutText(y, input.decimalSeparator)});

    if (auto hint = captureHint(state, x, y)) {
        effects.push_back(ShowHint{std::move(*hint)});
    } else {
        effects.push_back(ClearHint{});
    }
    return effects;
}

} // namespace quillmark
