// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The axis mapping and any sequence of Margines, Collect Data, presses and moves: no value that
// leaves the core is a NaN or an infinity, and slots 1 to pointCount always hold complete
// pairs that no later press changes.

#include "actions.h"
#include "axis_mapping.h"
#include "fuzz_check.h"
#include "number_text.h"

#include <cmath>
#include <string>
#include <variant>

using namespace quillmark;
using quillmark::fuzz::ByteReader;
using quillmark::fuzz::check;

namespace {

// A pointer position as the window delivers it: whole pixels in twips, or, one time in two,
// any float the bytes spell that a window of up to a million pixels could reach.
float coordinate(ByteReader& in) {
    // An even byte picks whole pixels, an odd one a raw float. Exhausted input reads as zeros,
    // hence the even branch and a coordinate of 0.
    if (in.take<std::uint8_t>() % 2 == 0) {
        // Taken one after the other: the order of a product's operands is not fixed.
        const auto pixels = static_cast<float>(in.take<std::int16_t>());
        // The divisor runs from 1 to 4: a byte of 5 gives 1 + 5 % 4 = 2, so 101 pixels become 50.5
        // times kTwipsPerPixel.
        const auto devicePixelsPerPixel = static_cast<float>(1 + in.take<std::uint8_t>() % 4);
        return pixels * kTwipsPerPixel / devicePixelsPerPixel;
    }
    // A NaN fails every comparison, so this one test turns NaN, the infinities and overlarge
    // values into 0.
    const float raw = in.take<float>();
    return std::fabs(raw) <= 1.5e7f ? raw : 0.0f;
}

// The first two values are signed and may be negative; the last two can be zero but not below.
// Elements in braces are evaluated left to right, which ties each input byte to the same field
// under any compiler.
PictureArea area(ByteReader& in) {
    return {static_cast<float>(in.take<std::int16_t>()) * kTwipsPerPixel,
            static_cast<float>(in.take<std::int16_t>()) * kTwipsPerPixel,
            static_cast<float>(in.take<std::uint16_t>()) * kTwipsPerPixel,
            static_cast<float>(in.take<std::uint16_t>()) * kTwipsPerPixel};
}

// Only the two lowest bits count: 1 makes the first axis alone logarithmic, 2 the second alone, 3
// both, and 4 leaves both linear.
AxisKinds kinds(ByteReader& in) {
    const auto bits = in.take<std::uint8_t>();
    return {bits & 1 ? AxisKind::Logarithmic : AxisKind::Linear,
            bits & 2 ? AxisKind::Logarithmic : AxisKind::Linear};
}

bool finite(WindowPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A number the window shows: digits, signs, E and the separator, never an infinity or a NaN.
void checkShownNumber(const std::string& text) {
    for (char c : text) {
        check((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'E' || c == '.' || c == ',',
              "a shown number is made of digits");
    }
}

void checkEffects(const Effects& effects) {
    for (const Effect& effect : effects) {
        if (const auto* frame = std::get_if<DrawFrame>(&effect)) {
            check(finite(frame->p0) && finite(frame->p1), "the frame's corners are finite");
        } else if (const auto* line = std::get_if<PlaceLine>(&effect)) {
            check(finite(line->from) && finite(line->to), "a crosshair line's ends are finite");
        } else if (const auto* value = std::get_if<SetValueText>(&effect)) {
            check(!value->text.empty(), "a value box never gets an empty text");
            checkShownNumber(value->text);
        } else if (const auto* readout = std::get_if<SetReadout>(&effect)) {
            if (!readout->text.empty()) {
                checkShownNumber(readout->text);
            }
        } else if (const auto* hint = std::get_if<ShowHint>(&effect)) {
            check(!hint->text.empty(), "a hint has words");
        }
    }
}

void checkState(const DigitizerState& state) {
    check(!(state.calArmed && state.collecting), "calibration and capture never both on");
    check(state.cornerCount >= 0 && state.cornerCount <= kCornerSlots, "corner count in range");
    // Runs before the slots are read: a count out of range aborts here instead of sending the loop
    // below past the arrays.
    check(state.pointCount >= 0 && state.pointCount <= kPointCapacity, "point count in range");
    const auto points = capturedPoints(state);
    check(points.size() == static_cast<std::size_t>(state.pointCount),
          "the export gets pointCount points");
    // Slots count from 1 while the exported points count from 0: slot 3 must equal points[2]. The
    // size check above keeps that index in range.
    for (int k = 1; k <= state.pointCount; ++k) {
        check(std::isfinite(state.xValues[k]) && std::isfinite(state.yValues[k]),
              "stored pairs are finite");
        check(points[k - 1] == (CapturedPoint{state.xValues[k], state.yValues[k]}),
              "the export gets the stored pairs in order");
    }
}

std::string separatorFor(ByteReader& in) {
    return in.take<std::uint8_t>() % 2 ? "," : ".";
}

void press(DigitizerState& state, ByteReader& in) {
    const std::string separator = separatorFor(in);
    const PressInput input{{coordinate(in), coordinate(in)}, kinds(in), area(in), separator};
    // pressPicture changes the state in place, so this copy is the only record of the earlier
    // pairs, count and capture flag.
    const DigitizerState before = state;
    const Effects effects = pressPicture(state, input);
    checkEffects(effects);
    const int added = state.pointCount - before.pointCount;
    check(added == 0 || added == 1, "a press stores at most one pair");
    check(added == 0 || before.collecting, "only capture stores pairs");
    for (int k = 1; k <= before.pointCount; ++k) {
        check(state.xValues[k] == before.xValues[k] && state.yValues[k] == before.yValues[k],
              "a press never changes a stored pair");
    }
    if (added == 1) {
        const int n = state.pointCount;
        // Guards the subtractions below: with two effects, size() - 3 would wrap round to a huge
        // unsigned index.
        check(effects.size() >= 3, "a stored pair has its effects");
        const Effect shownX = SetValueText{Axis::X, numberToText(state.xValues[n], separator)};
        const Effect shownY = SetValueText{Axis::Y, numberToText(state.yValues[n], separator)};
        // The two texts must sit just before the last effect, x first: of five effects, indexes 2
        // and 3 are compared and the final one is not.
        check(effects[effects.size() - 3] == shownX && effects[effects.size() - 2] == shownY,
              "a stored pair is shown in the value boxes");
    }
}

void move(const DigitizerState& state, ByteReader& in) {
    const std::string separator = separatorFor(in);
    const MoveInput input{{coordinate(in), coordinate(in)}, kinds(in), area(in), separator};
    checkEffects(movePointer(state, input));
}

// Each text takes a length byte modulo 25 and then up to that many raw bytes, so a range need not
// be a number at all.
void collect(DigitizerState& state, ByteReader& in) {
    const RangeTexts ranges{in.text(24), in.text(24), in.text(24), in.text(24)};
    checkEffects(collectData(state, ranges));
}

// The mapping alone, from any state whatever: a value or a reason, never a NaN or infinity.
void mapAnyState(ByteReader& in) {
    DigitizerState state;
    state.xMin = in.take<double>();
    state.xMax = in.take<double>();
    state.yMin = in.take<double>();
    state.yMax = in.take<double>();
    state.cornerX = {in.take<float>(), in.take<float>()};
    state.cornerY = {in.take<float>(), in.take<float>()};
    state.spanX = in.take<float>();
    state.spanY = in.take<double>();
    const AxisKinds axes = kinds(in);
    const float x = in.take<float>();
    const float y = in.take<float>();
    for (const MappingResult& result : {mapX(state, x, axes.x), mapY(state, y, axes.y)}) {
        if (const double* value = std::get_if<double>(&result)) {
            check(std::isfinite(*value), "a mapped value is finite");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    // The first byte only selects the mode: 0xFF tests the mapping alone, the other 255 values
    // start a sequence of actions.
    if (in.take<std::uint8_t>() == 0xFF) {
        mapAnyState(in);
        return 0;
    }
    DigitizerState state;
    // Every round takes at least one byte, so the loop ends; an action cut short by the end of the
    // input is completed with zeros.
    while (!in.empty()) {
        // The remainder weights the choice: 0 and 1 get one share each, presses and moves three
        // each. A byte of 10 gives 2, a press.
        switch (in.take<std::uint8_t>() % 8) {
        case 0:
            checkEffects(margines(state));
            break;
        case 1:
            collect(state, in);
            break;
        case 2:
        case 3:
        case 4:
            press(state, in);
            break;
        default:
            move(state, in);
            break;
        }
        // Checking after each action stops the run at the first one that breaks a rule, before
        // later actions can cover it up.
        checkState(state);
    }
    return 0;
}
