// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "actions.h"
#include "hints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace quillmark {
namespace {

// The picture area as the window opens, in twips.
const PictureArea kArea{4200, 120, 12375, 10335};
// The order is x min, x max, y min, y max. With the corners used below, (1800, 800) is halfway
// across and a quarter down, so it reads x = 5 and y = 100 - 25 = 75, values that many tests here
// expect.
const RangeTexts kLinearRanges{"0", "10", "0", "100"};

// Coordinates are relative to the picture area, not to the window: the area's own offset, 4200 and
// 120, is added when something is drawn. The state is changed in place, so the order of presses in
// a test matters.
Effects press(DigitizerState& state, float x, float y, AxisKinds kinds = {},
              std::string_view separator = ".") {
    return pressPicture(state, PressInput{{x, y}, kinds, kArea, separator});
}

// The state is const here, unlike in press: a move may report effects but cannot store a point or
// a corner.
Effects move(const DigitizerState& state, float x, float y, AxisKinds kinds = {}) {
    return movePointer(state, MoveInput{{x, y}, kinds, kArea, "."});
}

// Margines and the two corner presses of the worked examples.
DigitizerState calibratedState() {
    DigitizerState state;
    // Margines has to come first, because a press on an idle state records no corner. The second
    // press completes the pair, which sets the spans to 3000 and 2000 and leaves the state idle
    // again.
    margines(state);
    press(state, 300, 300);
    press(state, 3300, 2300);
    return state;
}

DigitizerState capturingState(const RangeTexts& ranges = kLinearRanges) {
    DigitizerState state = calibratedState();
    // Collecting after the second corner keeps cornerCount at 2, so the next press both redraws
    // the frame and captures a point.
    collectData(state, ranges);
    return state;
}

std::string mode(const DigitizerState& state) {
    // The two flags must exclude each other. If both are set the answer is "broken", which no row
    // of the mode table expects, so such a state fails there instead of passing as one of the real
    // modes.
    if (state.calArmed) {
        return state.collecting ? "broken" : "armed";
    }
    return state.collecting ? "capturing" : "idle";
}

// The two calibration corners moved into window coordinates by the area's offset: 4200 + 300 =
// 4500 and 120 + 300 = 420 for the first, 4200 + 3300 = 7500 and 120 + 2300 = 2420 for the second.
const DrawFrame kFrame{{4500, 420}, {7500, 2420}, 0xFF0000};

TEST(DigitizerState, StartsAllZero) {
    const DigitizerState state;
    DigitizerState zero;
    // Zeroing the bytes instead of naming the fields means that a compared field added later with
    // a start value other than zero makes this test fail.
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    EXPECT_EQ(state, zero);
    // Points are stored from index 1, so 100 points need 101 slots and index 0 stays free.
    EXPECT_EQ(state.xValues.size(), 101u);
    EXPECT_EQ(state.cornerX.size(), 2u);
    static_assert(sizeof(state.cornerCount) == 2 && sizeof(state.pointCount) == 2);
    // The widths differ on purpose of the arithmetic: the x fraction is rounded to single
    // precision while y keeps double, and the exact values expected in these tests depend on that.
    static_assert(sizeof(state.spanX) == 4 && sizeof(state.spanY) == 8);
}

// Seven start states times three actions give the 21 rows. The number in a state's name is its
// cornerCount, which has to be part of the state because an armed press leads to a different mode
// at 0 than at 1.
TEST(Modes, EveryActionFromEveryMode) {
    enum class Action { Margines, Collect, Press };
    struct Case {
        std::string name;
        std::function<void(DigitizerState&)> from;
        Action action;
        std::string mode;
        int cornerCount;
    };
    const auto idle0 = [](DigitizerState&) {};
    const auto armed0 = [](DigitizerState& s) { margines(s); };
    const auto armed1 = [](DigitizerState& s) {
        margines(s);
        press(s, 300, 300);
    };
    const auto idle2 = [](DigitizerState& s) { s = calibratedState(); };
    const auto capturing2 = [](DigitizerState& s) { s = capturingState(); };
    const auto capturing0 = [](DigitizerState& s) { collectData(s, kLinearRanges); };
    // Collecting with one corner marked ends the calibration but leaves cornerCount at 1. The
    // matching press row checks that the next press is then treated as a capture and does not
    // become the second corner.
    const auto capturing1 = [armed1](DigitizerState& s) {
        armed1(s);
        collectData(s, kLinearRanges);
    };
    const Case cases[] = {
        {"idle 0, Margines", idle0, Action::Margines, "armed", 0},
        {"idle 0, Collect Data", idle0, Action::Collect, "capturing", 0},
        {"idle 0, press", idle0, Action::Press, "idle", 0},
        {"armed 0, Margines", armed0, Action::Margines, "armed", 0},
        {"armed 0, Collect Data", armed0, Action::Collect, "capturing", 0},
        {"armed 0, press", armed0, Action::Press, "armed", 1},
        {"armed 1, Margines", armed1, Action::Margines, "armed", 0},
        {"armed 1, Collect Data", armed1, Action::Collect, "capturing", 1},
        {"armed 1, press", armed1, Action::Press, "idle", 2},
        {"idle 2, Margines", idle2, Action::Margines, "armed", 0},
        {"idle 2, Collect Data", idle2, Action::Collect, "capturing", 2},
        {"idle 2, press", idle2, Action::Press, "idle", 2},
        {"capturing 2, Margines", capturing2, Action::Margines, "armed", 0},
        {"capturing 2, Collect Data", capturing2, Action::Collect, "capturing", 2},
        {"capturing 2, press", capturing2, Action::Press, "capturing", 2},
        {"capturing 0, Margines", capturing0, Action::Margines, "armed", 0},
        {"capturing 0, Collect Data", capturing0, Action::Collect, "capturing", 0},
        {"capturing 0, press", capturing0, Action::Press, "capturing", 0},
        {"capturing 1, Margines", capturing1, Action::Margines, "armed", 0},
        {"capturing 1, Collect Data", capturing1, Action::Collect, "capturing", 1},
        {"capturing 1, press", capturing1, Action::Press, "capturing", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its state afresh, so no row depends on the one before it.
        DigitizerState state;
        c.from(state);
        switch (c.action) {
        case Action::Margines:
            margines(state);
            break;
        case Action::Collect:
            collectData(state, kLinearRanges);
            break;
        case Action::Press:
            press(state, 1800, 800);
            break;
        }
        EXPECT_EQ(mode(state), c.mode);
        EXPECT_EQ(state.cornerCount, c.cornerCount);
    }
}

TEST(Calibration, GuideLabelsAndFrameInOrder) {
    struct Step {
        std::string name;
        std::function<Effects(DigitizerState&)> action;
        Effects expected;
    };
    const Effects idleHint{ShowHint{idlePressHint()}};
    DigitizerState state;
    // The steps share one state and run in table order, so each expectation rests on the steps
    // above it. Effects are compared as ordered lists: a guide shown and hidden in the opposite
    // order would fail.
    const Step steps[] = {
        {"press before anything changes nothing", [](DigitizerState& s) { return press(s, 5, 5); },
         idleHint},
        {"Margines",
         [](DigitizerState& s) { return margines(s); },
         {ClearSurface{}, ShowGuide{Guide::Start}, ClearHint{}}},
        {"first corner",
         [](DigitizerState& s) { return press(s, 300, 300); },
         {ShowGuide{Guide::Stop}, HideGuide{Guide::Start}}},
        {"second corner runs the completion step too",
         [](DigitizerState& s) { return press(s, 3300, 2300); },
         {ShowGuide{Guide::Stop}, HideGuide{Guide::Start}, kFrame, HideGuide{Guide::Stop}}},
        {"third press draws the frame again",
         [](DigitizerState& s) { return press(s, 10, 10); },
         {kFrame, HideGuide{Guide::Stop}, ShowHint{idlePressHint()}}},
        {"Margines again clears the frame",
         [](DigitizerState& s) { return margines(s); },
         {ClearSurface{}, ShowGuide{Guide::Start}, ClearHint{}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.action(state), step.expected);
    }
    // These are read after the third press and the second Margines, so they also show that neither
    // touches the stored corners or spans. The spans are second corner minus first: 3300 - 300 =
    // 3000 and 2300 - 300 = 2000.
    EXPECT_EQ(state.cornerX[0], 300);
    EXPECT_EQ(state.cornerY[1], 2300);
    EXPECT_EQ(state.spanX, 3000);
    EXPECT_EQ(state.spanY, 2000);
}

TEST(Calibration, MarginesTwiceRestartsAtSlotZero) {
    DigitizerState state;
    margines(state);
    press(state, 300, 300);
    margines(state);
    // The effects are those of a first corner, with no frame. Had the count stayed at 1, this
    // press would have completed the calibration with the abandoned corner at (300, 300).
    EXPECT_EQ(press(state, 40, 50), (Effects{ShowGuide{Guide::Stop}, HideGuide{Guide::Start}}));
    EXPECT_EQ(state.cornerCount, 1);
    EXPECT_EQ(state.cornerX[0], 40);
    EXPECT_EQ(state.cornerY[0], 50);
}

TEST(Calibration, CollectDataBetweenCornersKeepsThePreviousSpans) {
    DigitizerState state = calibratedState();
    margines(state);
    press(state, 1300, 800); // a new first corner
    // The spans are computed when the second corner arrives, so stopping here leaves 3000 and 2000
    // from the earlier calibration next to the new first corner.
    EXPECT_EQ(collectData(state, kLinearRanges), (Effects{ClearHint{}}));
    EXPECT_FALSE(state.calArmed);
    EXPECT_EQ(state.cornerCount, 1);

    // No frame, and the point maps with the new first corner and the old spans.
    const Effects effects = press(state, 2800, 1300);
    // For x, (2800 - 1300) / 3000 = 0.5 of 0 to 10 gives 5. For y, (1300 - 800) / 2000 = 0.25 down
    // from 100 gives 75.
    EXPECT_EQ(effects,
              (Effects{SetValueText{Axis::X, "5"}, SetValueText{Axis::Y, "75"}, ClearHint{}}));
}

TEST(Capture, PressAfterCalibrationRedrawsTheFrameBeforeStoring) {
    DigitizerState state = capturingState();
    const Effects effects = press(state, 1800, 800);
    // The frame comes first because cornerCount is still 2, and the completion step runs on such a
    // press before the capture. The value texts follow with x before y.
    EXPECT_EQ(effects, (Effects{kFrame, HideGuide{Guide::Stop}, SetValueText{Axis::X, "5"},
                                SetValueText{Axis::Y, "75"}, ClearHint{}}));
    EXPECT_EQ(state.pointCount, 1);
    EXPECT_EQ(state.xValues[1], 5);
    EXPECT_EQ(state.yValues[1], 75);
}

TEST(Capture, ValueBoxesShowFullPrecisionWithTheUsersSeparator) {
    DigitizerState state = capturingState();
    const Effects effects = press(state, 1300, 800, {}, ",");
    ASSERT_EQ(effects.size(), 5u);
    // The fraction 1000 / 3000 is rounded to single precision, 0.3333333432674408, and then scaled
    // by 10. The box shows 15 significant digits of it, while the store below keeps the whole
    // double. The separator affects the text alone.
    EXPECT_EQ(effects[2], Effect(SetValueText{Axis::X, "3,33333343267441"}));
    EXPECT_EQ(state.xValues[1], 3.333333432674408);
}

TEST(Capture, TheStoreHoldsExactlyOneHundredPoints) {
    DigitizerState state = capturingState();
    // The x positions run from 301 to 400, so each slot gets its own value and the check of slot
    // 100 can tell the last point from its neighbours.
    for (int k = 1; k <= 100; ++k) {
        press(state, 300 + k, 300);
    }
    EXPECT_EQ(state.pointCount, 100);
    EXPECT_EQ(state.xValues[100], std::get<double>(mapX(state, 400, AxisKind::Linear)));

    // Press 101 still redraws the frame, but it must leave the whole state as it was: no slot
    // overwritten, no count moved past 100, and no value text that would suggest a stored point.
    const DigitizerState before = state;
    const Effects effects = press(state, 1800, 800);
    EXPECT_EQ(effects, (Effects{kFrame, HideGuide{Guide::Stop}, ShowHint{storeFullHint()}}));
    EXPECT_EQ(state, before);
    EXPECT_EQ(capturedPoints(state).size(), 100u);
}

TEST(Capture, FailedPressesStoreNothing) {
    struct Case {
        std::string name;
        DigitizerState state;
        AxisKinds kinds;
        std::string hint;
    };
    DigitizerState uncalibrated;
    collectData(uncalibrated, kLinearRanges);
    // Both corners have x = 500, so spanX is 0 while spanY is a usable 2000. One failing axis is
    // enough to reject the press, since points are stored as pairs.
    DigitizerState sameX = calibratedState();
    margines(sameX);
    press(sameX, 500, 300);
    press(sameX, 500, 2300);
    collectData(sameX, kLinearRanges);
    // When both axes fail, the hint holds both sentences, x first, joined by a space. When one
    // fails, the other axis must not leave a trace: with log y over 0 to 16, x on its own would
    // map well to about 31.6.
    const Case cases[] = {
        {"before calibration",
         uncalibrated,
         {},
         "Mark both corners first: press Margines, then the top-left and the bottom-right "
         "corner of the plot area."},
        {"corners share an x",
         sameX,
         {},
         "Both corners have the same x: press Margines and mark the two corners again."},
        {"log y with the start ranges",
         capturingState({"1", "1000", "0", "16"}),
         {AxisKind::Logarithmic, AxisKind::Logarithmic},
         "A log y axis needs min and max above 0: correct them and press Collect Data."},
        {"both log axes fail",
         capturingState({"0", "1000", "-1", "16"}),
         {AxisKind::Logarithmic, AxisKind::Logarithmic},
         "A log x axis needs min and max above 0: correct them and press Collect Data. "
         "A log y axis needs min and max above 0: correct them and press Collect Data."},
        {"overflowing range text",
         capturingState({"-1e400", "1", "0", "1"}),
         {},
         "The x range is too extreme to compute a value: correct it and press Collect Data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigitizerState state = c.state;
        state.xValues[1] = 42; // a stale slot must not become part of a pair
        const DigitizerState before = state;
        const Effects effects = press(state, 1800, 800, c.kinds);
        ASSERT_FALSE(effects.empty());
        EXPECT_EQ(effects.back(), Effect(ShowHint{c.hint}));
        // The hint is the last effect, but a frame redraw may come before it, so the whole list is
        // searched. A value text for the axis that did work would show half a point.
        for (const Effect& e : effects) {
            EXPECT_FALSE(std::holds_alternative<SetValueText>(e)) << describe(e);
        }
        EXPECT_EQ(state.pointCount, before.pointCount);
        EXPECT_EQ(state.xValues, before.xValues);
        EXPECT_EQ(state.yValues, before.yValues);
    }
}

TEST(Capture, MarginesEndsCaptureButKeepsThePoints) {
    DigitizerState state = capturingState();
    press(state, 1800, 800);
    press(state, 1300, 2300);
    margines(state);
    // Points come back in the order they were pressed. The second lies on the bottom corner's y,
    // 2300, which maps to the y minimum 0.
    EXPECT_EQ(capturedPoints(state), (std::vector<CapturedPoint>{{5, 75}, {3.333333432674408, 0}}));
    press(state, 1800, 800); // a corner now, not a point
    EXPECT_EQ(state.pointCount, 2);
    // Starting a new collection is what empties the store. Margines and the corner press before it
    // left both points in place.
    collectData(state, kLinearRanges);
    EXPECT_TRUE(capturedPoints(state).empty());
}

TEST(Readout, CrosshairAndReadoutOfTheWorkedExample) {
    const DigitizerState state = capturingState();
    // The lines pass through the pointer in window coordinates: x = 4200 + 1800 = 6000 and y = 120
    // + 800 = 920. They span the picture area, down to 120 + 10335 = 10455 and across to 4200 +
    // 12375 = 16575. Both are shown before they are placed.
    EXPECT_EQ(move(state, 1800, 800),
              (Effects{ShowLine{CrosshairLine::Line3}, ShowLine{CrosshairLine::Line4},
                       PlaceLine{CrosshairLine::Line3, {6000, 120}, {6000, 10455}},
                       PlaceLine{CrosshairLine::Line4, {4200, 920}, {16575, 920}},
                       SetReadout{Axis::X, "5"}, SetReadout{Axis::Y, "75"}, ClearHint{}}));
}

TEST(Readout, RoundedCaptions) {
    struct Case {
        std::string name;
        DigitizerState state;
        float x;
        float y;
        AxisKinds kinds;
        std::string lblx;
        std::string lbly;
    };
    // A span of 3200 makes exact ties possible: 200 / 3200 = 0.0625 rounds down to the even 0.062,
    // and 600 / 3200 = 0.1875 rounds up to the even 0.188. The span is set together with the
    // corner because the mapping uses the stored span.
    DigitizerState wide = capturingState({"0", "1", "0", "100"});
    wide.cornerX = {300, 3500};
    wide.spanX = 3200;
    // Captions carry at most three decimals and drop trailing zeros, so a log value of about
    // 10.0000007 reads "10". Outside the frame the scale goes on: x = -300 gives -600 / 3000 * 10
    // = -2, and y = -200 gives 100 + 25 = 125.
    const Case cases[] = {
        {"half down to even", wide, 500, 300, {}, "0.062", "100"},
        {"half up to even", wide, 900, 300, {}, "0.188", "100"},
        {"single third", capturingState(), 1300, 2800, {}, "3.333", "-25"},
        {"log near ten",
         capturingState({"1", "1000", "0", "16"}),
         1300,
         300,
         {AxisKind::Logarithmic, AxisKind::Linear},
         "10",
         "16"},
        {"outside the picture", capturingState(), -300, -200, {}, "-2", "125"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Effects effects = move(c.state, c.x, c.y, c.kinds);
        // Four crosshair effects come first, then the x readout at index 4, the y readout at 5 and
        // the hint at 6. The indexes below rely on this layout.
        ASSERT_EQ(effects.size(), 7u);
        EXPECT_EQ(effects[4], Effect(SetReadout{Axis::X, c.lblx}));
        EXPECT_EQ(effects[5], Effect(SetReadout{Axis::Y, c.lbly}));
    }
}

TEST(Readout, FailingAxisShowsNothingAndHints) {
    const DigitizerState state = capturingState({"1", "1000", "0", "16"});
    // Log y fails because its minimum is 0, while log x works: halfway between 1 and 1000 is 10 to
    // the power 1.5, or 31.623. The crosshair still follows the pointer, and the y readout is set
    // to empty text so that no old value stays visible.
    const Effects effects = move(state, 1800, 800, {AxisKind::Logarithmic, AxisKind::Logarithmic});
    ASSERT_EQ(effects.size(), 7u);
    EXPECT_EQ(effects[3], Effect(PlaceLine{CrosshairLine::Line4, {4200, 920}, {16575, 920}}));
    EXPECT_EQ(effects[4], Effect(SetReadout{Axis::X, "31.623"}));
    EXPECT_EQ(effects[5], Effect(SetReadout{Axis::Y, ""}));
    EXPECT_EQ(effects[6],
              Effect(ShowHint{mappingHint(state, Axis::Y, MappingFailure::LogRangeNotPositive)}));
}

TEST(Readout, MovesOutsideCaptureDoNothing) {
    DigitizerState state = capturingState();
    // This covers the idle state after a calibration. The check below covers the armed state,
    // where even a state that was capturing a moment ago must ignore moves.
    EXPECT_TRUE(move(calibratedState(), 1800, 800).empty());
    margines(state);
    EXPECT_TRUE(move(state, 1800, 800).empty());
}

TEST(Readout, FullStoreIsHintedWhileAiming) {
    DigitizerState state = capturingState();
    // Setting the count directly is enough, because the hint depends on the number of points and
    // not on what the slots hold.
    state.pointCount = 100;
    const Effects effects = move(state, 1800, 800);
    EXPECT_EQ(effects.back(), Effect(ShowHint{storeFullHint()}));
}

// A move shows the hint that a press at the same point then meets, in every combination of a
// full store and a failing mapping a user can reach.
TEST(Hints, MoveShowsWhatThePressThenMeets) {
    struct Case {
        std::string name;
        DigitizerState state;
        AxisKinds kinds;
        std::optional<std::string> hint; // none: the press stores the pair
    };
    const RangeTexts startRanges{"1", "1000", "0", "16"};
    const AxisKinds logY{AxisKind::Linear, AxisKind::Logarithmic};
    // The state is taken by value, so the caller's copy is untouched. The presses use linear axes,
    // which is why they can fill the store even with the start ranges, whose y minimum of 0 would
    // make each log y press fail.
    const auto afterPresses = [](DigitizerState state, int presses) {
        for (int k = 1; k <= presses; ++k) {
            press(state, 300 + k, 300);
        }
        return state;
    };
    DigitizerState uncalibrated;
    collectData(uncalibrated, kLinearRanges);
    const std::string logYHint =
        "A log y axis needs min and max above 0: correct them and press Collect Data.";
    // The last row meets two obstacles at once, a full store and a failing log y. The full store
    // wins, since correcting the range would still leave no room for the point.
    const Case cases[] = {
        {"room and a good range", capturingState(), {}, std::nullopt},
        {"one slot left", afterPresses(capturingState(), 99), {}, std::nullopt},
        {"room and a log range at 0", capturingState(startRanges), logY, logYHint},
        {"before calibration",
         uncalibrated,
         {},
         "Mark both corners first: press Margines, then the top-left and the bottom-right "
         "corner of the plot area."},
        {"full store and a good range", afterPresses(capturingState(), 100), {}, storeFullHint()},
        {"full store, then log y ticked over a range at 0",
         afterPresses(capturingState(startRanges), 100), logY, storeFullHint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No hint in the table means success, and success clears the hint line instead of leaving
        // the previous hint standing.
        const Effect expected = c.hint ? Effect(ShowHint{*c.hint}) : Effect(ClearHint{});
        const Effects moved = move(c.state, 1800, 800, c.kinds);
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved.back(), expected);

        // The press needs its own copy because it changes the state, and the row's original count
        // is still needed for the comparison. With 99 points stored, this press takes the last
        // slot and the count becomes 100.
        DigitizerState state = c.state;
        const Effects pressed = press(state, 1800, 800, c.kinds);
        ASSERT_FALSE(pressed.empty());
        EXPECT_EQ(pressed.back(), expected);
        EXPECT_EQ(state.pointCount, c.state.pointCount + (c.hint ? 0 : 1));
    }
}

} // namespace
} // namespace quillmark
