// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "axis_mapping.h"
#include "geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillmark {
namespace {

// The calibration of the worked examples: corners pressed at (300, 300) and (3300, 2300).
DigitizerState calibrated(double low, double high) {
    // The fields are filled directly, without going through presses, so these tests depend on the
    // mapping alone. Spans must be kept equal to second corner minus first by hand, and both axes
    // get the same range.
    DigitizerState state;
    state.cornerX = {300, 3300};
    state.cornerY = {300, 2300};
    state.spanX = 3000;
    state.spanY = 2000;
    state.xMin = state.yMin = low;
    state.xMax = state.yMax = high;
    return state;
}

// The result holds either a value or a failure, so callers check which one before reading it.
MappingResult evaluate(const DigitizerState& state, Axis axis, float at, AxisKind kind) {
    return axis == Axis::X ? mapX(state, at, kind) : mapY(state, at, kind);
}

TEST(AxisMapping, ValuesToTheLastDigit) {
    struct Case {
        std::string name;
        DigitizerState state;
        Axis axis;
        AxisKind kind;
        float at;
        double expected;
        double tolerance; // 0: the exact double
    };
    // The first corner is now the bottom-right one, so both spans are negative. The signs cancel:
    // x = 300 gives -3000 / -3000 = 1 and maps to the x maximum, while the first corner itself
    // still maps to x minimum and y maximum.
    DigitizerState reversedCorners = calibrated(0, 10);
    reversedCorners.cornerX = {3300, 300};
    reversedCorners.cornerY = {2300, 300};
    reversedCorners.spanX = -3000;
    reversedCorners.spanY = -2000;
    // One third is not exact in binary, so 1000 / 3000 reveals the precision used: y gives
    // 6.666666666666668, where a single-precision fraction would already differ in the eighth
    // digit.
    DigitizerState tallFrame = calibrated(0, 10);
    tallFrame.spanY = 3000;
    // A minimum above the maximum is allowed and not swapped: at one third the value is 10 -
    // 3.333333432674408 = 6.666666567325592.
    DigitizerState reversedRange = calibrated(10, 0);
    // The difference is 0, so any finite fraction adds nothing to 7, even at 9999, far right of
    // the frame.
    DigitizerState equalRange = calibrated(7, 7);
    // Very small limits are still above 0, so they must be accepted on a log axis and not be taken
    // for zero.
    DigitizerState tiny = calibrated(1e-25, 1e-22);
    // The logarithms run from -300 to 300, so the middle is 10 to the power 0, or 1. Dividing the
    // maximum by the minimum first would give 1e600, which no double can hold.
    DigitizerState huge = calibrated(1e-300, 1e300);

    // Log rows interpolate the exponent: for 1 to 1000 at half the span it is 3 * 0.5 = 1.5,
    // giving 31.6228. The y axis counts down from the maximum, so 0.1 to 10 a quarter down gives 1
    // - 2 * 0.25 = 0.5, or 3.16228.
    const Case cases[] = {
        {"x linear half", calibrated(0, 10), Axis::X, AxisKind::Linear, 1800, 5, 0},
        {"x linear third carries the single fraction", calibrated(0, 10), Axis::X, AxisKind::Linear,
         1300, 3.333333432674408, 0},
        {"x log half", calibrated(1, 1000), Axis::X, AxisKind::Logarithmic, 1800, 31.6228, 5e-5},
        {"x log third is not exactly 10", calibrated(1, 1000), Axis::X, AxisKind::Logarithmic, 1300,
         10.0000007, 5e-8},
        {"y linear top corner", calibrated(0, 100), Axis::Y, AxisKind::Linear, 300, 100, 0},
        {"y linear quarter down", calibrated(0, 100), Axis::Y, AxisKind::Linear, 800, 75, 0},
        {"y linear bottom corner", calibrated(0, 100), Axis::Y, AxisKind::Linear, 2300, 0, 0},
        {"y log quarter down", calibrated(0.1, 10), Axis::Y, AxisKind::Logarithmic, 800, 3.16228,
         5e-6},
        {"y third down is double precision", tallFrame, Axis::Y, AxisKind::Linear, 1300,
         6.666666666666668, 0},
        {"x extrapolates right of the frame", calibrated(0, 10), Axis::X, AxisKind::Linear, 4050,
         12.5, 0},
        {"y extrapolates below the frame", calibrated(0, 100), Axis::Y, AxisKind::Linear, 2800, -25,
         0},
        {"x reversed range runs the other way", reversedRange, Axis::X, AxisKind::Linear, 1800, 5,
         0},
        {"x reversed range third", reversedRange, Axis::X, AxisKind::Linear, 1300,
         6.666666567325592, 0},
        {"first corner pressed bottom-right maps to xMin", reversedCorners, Axis::X,
         AxisKind::Linear, 3300, 0, 0},
        {"first corner pressed bottom-right maps to yMax", reversedCorners, Axis::Y,
         AxisKind::Linear, 2300, 10, 0},
        {"second corner pressed top-left maps to xMax", reversedCorners, Axis::X, AxisKind::Linear,
         300, 10, 0},
        {"equal range maps everything to it", equalRange, Axis::X, AxisKind::Linear, 9999, 7, 0},
        {"log corner maps to its range value", calibrated(1, 1000), Axis::X, AxisKind::Logarithmic,
         3300, 1000, 1e-11},
        {"tiny linear range", tiny, Axis::X, AxisKind::Linear, 1800, 0.5 * (1e-22 - 1e-25) + 1e-25,
         0},
        {"tiny log range", tiny, Axis::Y, AxisKind::Logarithmic, 2300, 1e-25, 1e-37},
        {"huge log range middle", huge, Axis::X, AxisKind::Logarithmic, 1800, 1, 1e-9},
        {"huge linear range third", huge, Axis::X, AxisKind::Linear, 1300,
         0.3333333432674408 * (1e300 - 1e-300) + 1e-300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MappingResult result = evaluate(c.state, c.axis, c.at, c.kind);
        // The message after the assertion is evaluated only when it fails, so reading the failure
        // out of the result there cannot throw on a good value.
        ASSERT_TRUE(std::holds_alternative<double>(result))
            << "failure " << static_cast<int>(std::get<MappingFailure>(result));
        const double value = std::get<double>(result);
        if (c.tolerance == 0) {
            EXPECT_EQ(value, c.expected);
        } else {
            EXPECT_NEAR(value, c.expected, c.tolerance);
        }
    }
}

TEST(AxisMapping, FailuresYieldNoValue) {
    struct Case {
        std::string name;
        DigitizerState state;
        Axis axis;
        AxisKind kind;
        float at;
        MappingFailure expected;
    };
    const DigitizerState never; // no calibration: both spans 0
    // The two corners still differ here. The failure must come from the stored span, which is the
    // divisor.
    DigitizerState sameX = calibrated(0, 10);
    sameX.spanX = 0;
    // Each limit fits a double, but their difference, 2e308, does not. The overflow has to be
    // reported and not passed on as infinity.
    DigitizerState hugeSpread = calibrated(-1e308, 1e308);
    DigitizerState infiniteMax = calibrated(0, INFINITY);
    // The span is tiny but not zero, so it passes the zero check. The fraction is then about 1e30
    // / 1e-30 = 1e60, far above the single-precision limit of about 3.4e38.
    DigitizerState tinySpan = calibrated(0, 1e300);
    tinySpan.spanX = 1e-30f;
    // In the log overflow row the limits are valid and the position is at fault: (300000 - 300) /
    // 3000 = 99.9 spans gives an exponent of -300 + 600 * 99.9 = 59640, while a double ends near
    // 308.
    const Case cases[] = {
        {"x before calibration", never, Axis::X, AxisKind::Linear, 100, MappingFailure::ZeroSpan},
        {"y before calibration", never, Axis::Y, AxisKind::Linear, 100, MappingFailure::ZeroSpan},
        {"corners share an x", sameX, Axis::X, AxisKind::Linear, 100, MappingFailure::ZeroSpan},
        {"log with min 0", calibrated(0, 16), Axis::Y, AxisKind::Logarithmic, 800,
         MappingFailure::LogRangeNotPositive},
        {"log with negative max", calibrated(1, -5), Axis::X, AxisKind::Logarithmic, 800,
         MappingFailure::LogRangeNotPositive},
        {"linear spread beyond double", hugeSpread, Axis::X, AxisKind::Linear, 1800,
         MappingFailure::OutOfRange},
        {"infinite range value", infiniteMax, Axis::Y, AxisKind::Linear, 800,
         MappingFailure::OutOfRange},
        {"log power overflows far outside the frame", calibrated(1e-300, 1e300), Axis::X,
         AxisKind::Logarithmic, 300000, MappingFailure::OutOfRange},
        {"fraction overflows single precision", tinySpan, Axis::X, AxisKind::Linear, 1e30f,
         MappingFailure::OutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MappingResult result = evaluate(c.state, c.axis, c.at, c.kind);
        ASSERT_TRUE(std::holds_alternative<MappingFailure>(result))
            << "value " << std::get<double>(result);
        // The casts make a mismatch print as two plain numbers.
        EXPECT_EQ(static_cast<int>(std::get<MappingFailure>(result)), static_cast<int>(c.expected));
    }
}

TEST(AxisMapping, CheckValueOneIsTheOnlyLogarithmicValue) {
    EXPECT_EQ(axisKindFromCheckValue(1), AxisKind::Logarithmic);
    EXPECT_EQ(axisKindFromCheckValue(0), AxisKind::Linear);
    // The value 2 shows that the test is for equality with 1 and not for any nonzero value.
    EXPECT_EQ(axisKindFromCheckValue(2), AxisKind::Linear);
}

} // namespace
} // namespace quillmark
