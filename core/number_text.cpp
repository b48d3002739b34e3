// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "number_text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quillmark {
namespace {

bool ignoredInNumber(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The magnitude of a number beyond the double range, as the C library reads it: an infinity
// or 0. from_chars leaves its result untouched there and says only that it is out of range.
double outOfRange(const char* digits) {
    const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    if (c == locale_t{}) {
        return 0;
    }
    const double magnitude = ::strtod_l(digits, nullptr, c);
    ::freelocale(c);
    return magnitude;
}

} // namespace

double textToNumber(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (char c : text) {
        if (!ignoredInNumber(c)) {
            packed.push_back(c);
        }
    }
    const char* first = packed.c_str();
    const char* const last = first + packed.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // The sign is taken here because from_chars takes no plus; a digit or a period must
    // follow, since from_chars would also read a second sign, "inf" and "nan".
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.')) {
        return 0;
    }
    double magnitude = 0;
    const auto read = std::from_chars(first, last, magnitude);
    if (read.ec == std::errc::result_out_of_range) {
        magnitude = outOfRange(first);
    } else if (read.ec != std::errc()) {
        return 0;
    }
    return negative ? -magnitude : magnitude;
}

std::string numberToText(double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0) {
        return "0"; // -0 too
    }
    // to_chars ignores the process locale, which the window sets from the user's environment.
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text;
    text.reserve(static_cast<std::size_t>(written.ptr - buffer) + decimalSeparator.size());
    for (const char* c = buffer; c != written.ptr; ++c) {
        if (*c == '.') {
            text += decimalSeparator;
        } else {
            text += *c == 'e' ? 'E' : *c;
        }
    }
    return text;
}

double roundToThousandths(double value) {
    // Beyond this magnitude a double has no thousandths left to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return value;
    }
    // Halves go to even in the default rounding mode, which nothing in the program changes.
    const double rounded = std::nearbyint(value * 1000.0) / 1000.0;
    // A negative value that rounds to zero shows as 0, not -0.
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace quillmark
