// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "axis_mapping.h"

#include <cmath>
#include <numbers>

namespace quillmark {
namespace {

// The double nearest to ln(10); the base-10 logarithms are quotients by it.
constexpr double kLn10 = std::numbers::ln10;

bool finite(double value) {
    return std::isfinite(value);
}

// The linear and logarithmic interpolation shared by both axes, after the fraction: each
// operation on its own line so that every intermediate is rounded to double on its own.
MappingResult interpolate(double fraction, double low, double high, AxisKind kind) {
    if (kind == AxisKind::Logarithmic && (!(low > 0) || !(high > 0))) {
        return MappingFailure::LogRangeNotPositive;
    }
    if (!finite(fraction) || !finite(low) || !finite(high)) {
        return MappingFailure::OutOfRange;
    }
    if (kind == AxisKind::Linear) {
        const double difference = high - low;
        const double product = fraction * difference;
        const double result = product + low;
        if (!finite(difference) || !finite(product) || !finite(result)) {
            return MappingFailure::OutOfRange;
        }
        return result;
    }
    const double logHigh = std::log(high);
    const double logLow = std::log(low);
    const double d = logHigh - logLow;
    const double b = logLow / kLn10;
    const double product = fraction * d;
    const double quotient = product / kLn10;
    const double e = quotient + b;
    const double result = std::pow(10.0, e);
    if (!finite(product) || !finite(e) || !finite(result)) {
        return MappingFailure::OutOfRange;
    }
    return result;
}

} // namespace

MappingResult mapX(const DigitizerState& state, float x, AxisKind kind) {
    if (state.spanX == 0.0f) {
        return MappingFailure::ZeroSpan;
    }
    // The horizontal fraction is single precision on purpose: it limits every x value to
    // about seven significant digits, and the stored values must carry exactly that error.
    const float dx = x - state.cornerX[0];
    const float fraction = dx / state.spanX;
    return interpolate(static_cast<double>(fraction), state.xMin, state.xMax, kind);
}

MappingResult mapY(const DigitizerState& state, float y, AxisKind kind) {
    if (state.spanY == 0.0) {
        return MappingFailure::ZeroSpan;
    }
    const float dy = y - state.cornerY[0];
    const double fraction = static_cast<double>(dy) / state.spanY;
    // Picture y grows downwards while axis values grow upwards.
    const double g = 1.0 - fraction;
    return interpolate(g, state.yMin, state.yMax, kind);
}

} // namespace quillmark
