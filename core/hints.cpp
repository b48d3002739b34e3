// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "hints.h"

namespace quillmark {

// Chooses the sentence that tells the user why a press or move gives no point and what to do about
// it. captureHint checks for a full store, then leaves the two mapping results to pairHint, which
// has mappingHint word each failure. The state is only read. An empty result from captureHint is
// also the go-ahead for captureStep to store the pair.
std::string mappingHint(const DigitizerState& state, Axis axis, MappingFailure failure) {
    const std::string name = axis == Axis::X ? "x" : "y";
    switch (failure) {
    case MappingFailure::ZeroSpan:
        // A zero span has two causes: both corners are marked but share this coordinate, or a
        // corner is still to be marked. The second text names no axis, as it holds for both.
        if (state.cornerCount == kCornerSlots) {
            return "Both corners have the same " + name +
                   ": press Margines and mark the two corners again.";
        }
        return "Mark both corners first: press Margines, then the top-left and the "
               "bottom-right corner of the plot area.";
    case MappingFailure::LogRangeNotPositive:
        return "A log " + name +
               " axis needs min and max above 0: correct them and press Collect Data.";
    case MappingFailure::OutOfRange:
        return "The " + name +
               " range is too extreme to compute a value: correct it and press Collect Data.";
    }
    return {};
}

std::string storeFullHint() {
    return "The store holds 100 points: press Collect Data to start a new series.";
}

std::string idlePressHint() {
    return "Press Margines to mark the corners, or Collect Data to capture points.";
}

std::optional<std::string> pairHint(const DigitizerState& state, const MappingResult& x,
                                    const MappingResult& y) {
    // Without both corners nothing else can help yet: that hint comes alone (and short enough
    // for the status line), and a range that still fails says so at a press after calibration.
    const auto uncalibrated = [&](const MappingResult& result) {
        const auto* failure = std::get_if<MappingFailure>(&result);
        return failure && *failure == MappingFailure::ZeroSpan && state.cornerCount < kCornerSlots;
    };
    if (uncalibrated(x) || uncalibrated(y)) {
        // Passing Axis::X is arbitrary: fewer than kCornerSlots corners are marked here, so
        // mappingHint picks the text without an axis name.
        return mappingHint(state, Axis::X, MappingFailure::ZeroSpan);
    }
    std::optional<std::string> hint;
    if (const auto* failure = std::get_if<MappingFailure>(&x)) {
        hint = mappingHint(state, Axis::X, *failure);
    }
    if (const auto* failure = std::get_if<MappingFailure>(&y)) {
        const std::string text = mappingHint(state, Axis::Y, *failure);
        // Two failures give two sentences, x first: a log x axis with a min of 0 and a y range too
        // extreme are both reported in one hint.
        if (!hint) {
            hint = text;
        } else if (*hint != text) {
            *hint += " " + text;
        }
    }
    return hint;
}

std::optional<std::string> captureHint(const DigitizerState& state, const MappingResult& x,
                                       const MappingResult& y) {
    // This test also bounds the slot that captureStep writes, pointCount + 1: the highest count
    // that passes, kPointCapacity - 1, fills slot kPointCapacity.
    if (state.pointCount >= kPointCapacity) {
        return storeFullHint();
    }
    return pairHint(state, x, y);
}

} // namespace quillmark
