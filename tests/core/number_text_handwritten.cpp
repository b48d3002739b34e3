// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "number_text_handwritten.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace quillmark::handwritten {
namespace {

// Carriage return is not among them, so it ends a number: "1\r0" reads as 1, while "1\n0" reads as
// 10.
bool ignoredInNumber(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Drops the blanks, scans for the longest numeric prefix by hand, then lets from_chars convert
// just that part. The scan also gathers the magnitude, which from_chars does not report when the
// number is out of range. Text with no numeric prefix gives 0.
double textToNumber(std::string_view text) {
    std::string packed;
    packed.reserve(text.size());
    for (char c : text) {
        if (!ignoredInNumber(c)) {
            packed.push_back(c);
        }
    }

    // Find the longest prefix of the form [sign] digits [. digits] [(e|E) [sign] digits].
    std::size_t i = 0;
    bool negative = false;
    if (i < packed.size() && (packed[i] == '+' || packed[i] == '-')) {
        negative = packed[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t mantissaDigits = 0;
    long leadingIntegerDigits = 0; // integer digits after leading zeros: the magnitude
    bool seenNonZero = false;
    while (i < packed.size() && digit(packed[i])) {
        seenNonZero = seenNonZero || packed[i] != '0';
        if (seenNonZero) {
            ++leadingIntegerDigits;
        }
        ++mantissaDigits;
        ++i;
    }
    long leadingFractionZeros = 0;
    if (i < packed.size() && packed[i] == '.') {
        ++i;
        while (i < packed.size() && digit(packed[i])) {
            // Only zeros ahead of the first nonzero digit count: 0.0001 has three.
            if (!seenNonZero && packed[i] == '0') {
                ++leadingFractionZeros;
            }
            seenNonZero = seenNonZero || packed[i] != '0';
            ++mantissaDigits;
            ++i;
        }
    }
    if (mantissaDigits == 0) {
        return 0;
    }
    std::size_t end = i;
    long exponent = 0;
    if (i < packed.size() && (packed[i] == 'e' || packed[i] == 'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < packed.size() && (packed[j] == '+' || packed[j] == '-')) {
            exponentNegative = packed[j] == '-';
            ++j;
        }
        const std::size_t exponentStart = j;
        while (j < packed.size() && digit(packed[j])) {
            // Stops the value growing before it can overflow a long, yet keeps it far beyond the
            // range of a double. The remaining digits are still consumed.
            if (exponent < 100000) {
                exponent = exponent * 10 + (packed[j] - '0');
            }
            ++j;
        }
        // An exponent counts only if it has a digit. Otherwise end stays after the mantissa, so
        // "4e-x" reads as 4.
        if (j > exponentStart) {
            end = j;
            exponent = exponentNegative ? -exponent : exponent;
        } else {
            exponent = 0;
        }
    }

    // Leaves the sign out, as from_chars accepts no leading plus; the minus is applied at the end,
    // so "-0" gives negative zero.
    const std::string_view numeric(packed.data() + mantissaStart, end - mantissaStart);
    double magnitude = 0;
    const auto [ptr, error] =
        std::from_chars(numeric.data(), numeric.data() + numeric.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        // Too large gives an infinity that every later use refuses; too small is zero.
        const long decimalExponent =
            (leadingIntegerDigits > 0 ? leadingIntegerDigits : -leadingFractionZeros) + exponent;
        magnitude = decimalExponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || ptr != numeric.data() + numeric.size()) {
        return 0;
    }
    return negative ? -magnitude : magnitude;
}

std::string numberToText(double value, std::string_view decimalSeparator) {
    if (!std::isfinite(value)) {
        return {};
    }
    if (value == 0) {
        return "0";
    }
    // Fifteen significant digits, correctly rounded, as d.ddddddddddddddde±x; to_chars
    // ignores the process locale, which the window sets from the user's environment.
    char buffer[40];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, 14);
    const std::string scientific(buffer, written.ptr);
    const std::size_t ePos = scientific.find('e');
    // Skips the point at index 1, so 1.50000000000000e+300 becomes 150000000000000.
    std::string digits = scientific.substr(0, 1) + scientific.substr(2, ePos - 2);
    // Read after rounding, so 999999999999999.9 already has exponent 15 here and takes the
    // exponent form.
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }

    std::string text = value < 0 ? "-" : "";
    if (exponent >= 15 || exponent < -4) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) {
            text += decimalSeparator;
            text += digits.substr(1);
        }
        char exponentText[16];
        // Pads the exponent to two digits at least: E-07, but E+300.
        std::snprintf(exponentText, sizeof exponentText, "E%c%02d", exponent < 0 ? '-' : '+',
                      std::abs(exponent));
        text += exponentText;
    } else if (exponent < 0) {
        text += "0";
        text += decimalSeparator;
        // For 0.0001 the exponent is -4, which puts three zeros before the digit.
        text += std::string(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        // Zeros stripped above are put back: 1200 has digits "12" and exponent 3, so two zeros
        // follow. For 12.5, "125" is split after two digits.
        if (digits.size() <= integerDigits) {
            text += digits + std::string(integerDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, integerDigits);
            text += decimalSeparator;
            text += digits.substr(integerDigits);
        }
    }
    return text;
}

double roundToThousandths(double value) {
    // Beyond this magnitude a double has no thousandths left to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) {
        return value;
    }
    const double scaled = value * 1000.0;
    const double below = std::floor(scaled);
    const double excess = scaled - below; // exact: both lie within 2^53
    double whole = below;
    // A tie goes to the even neighbour. 0.0625 scales to 62.5 and stays at 62; 0.1875 scales to
    // 187.5 and goes up to 188. For -62.5 the floor is -63, which is odd, so the result is -62.
    if (excess > 0.5 || (excess == 0.5 && std::fmod(below, 2.0) != 0)) {
        whole = below + 1.0;
    }
    const double rounded = whole / 1000.0;
    // A negative value that rounds to zero shows as 0, not -0.
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace quillmark::handwritten
