// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Text to number and number to text: no text gives a NaN, the digits read agree with the C
// library's reading, every number is written as the C library prints it and reads back to
// itself within 15 digits.

#include "fuzz_check.h"
#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using quillmark::fuzz::ByteReader;
using quillmark::fuzz::check;

namespace {

// A number as shown with a comma for a separator, as the period-only reading takes it.
std::string withPeriod(std::string text) {
    for (char& c : text) {
        if (c == ',') {
            c = '.';
        }
    }
    return text;
}

void checkWritten(double value, const std::string& separator) {
    const std::string text = quillmark::numberToText(value, separator);
    if (!std::isfinite(value)) {
        check(text.empty(), "an infinity or a NaN is written as nothing");
        return;
    }
    check(!text.empty(), "a finite number is written");
    for (char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'E' ||
                             separator.find(c) != std::string::npos;
        check(allowed, "only digits, signs, E and the separator are written");
    }
    std::size_t digits = 0;
    std::size_t significantFrom = std::string::npos;
    const std::size_t exponentAt = text.find('E');
    for (std::size_t i = 0; i < text.size() && i < exponentAt; ++i) {
        if (text[i] >= '1' && text[i] <= '9' && significantFrom == std::string::npos) {
            significantFrom = i;
        }
        if (significantFrom != std::string::npos && text[i] >= '0' && text[i] <= '9') {
            ++digits;
        }
    }
    check(digits <= 15, "at most 15 significant digits");
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.15G", value == 0 ? 0.0 : value);
    check(withPeriod(text) == printed, "the text is the C library's general format");
    const double back = quillmark::textToNumber(withPeriod(text));
    // Only the largest doubles round up to 15 digits beyond the double range.
    check(std::isfinite(back) || std::fabs(value) >= 1.797693134862315e308,
          "a written number reads back finite");
    // Fifteen digits leave at most half a unit in the 15th digit; reading them back adds at
    // most half a unit in the last place of the double (2^-53 relative, or 2^-1075 absolute
    // for a subnormal).
    const double tolerance = std::fabs(value) * (5e-15 + 0x1p-53) * (1 + 0x1p-50) + 5e-324;
    check(!std::isfinite(back) || std::fabs(back - value) <= tolerance,
          "a written number reads back within 15 digits");
    if (value != 0) {
        const double magnitude = std::fabs(back);
        const bool exponentForm = magnitude >= 1e15 || magnitude < 1e-4;
        check(exponentForm == (exponentAt != std::string::npos),
              "exponent form only for very large or very small magnitudes");
    }

    const double rounded = quillmark::roundToThousandths(value);
    check(std::isfinite(rounded), "rounding keeps a finite value finite");
    check(!(rounded == 0 && std::signbit(rounded)), "rounding never gives -0");
    if (std::fabs(value) < 1e15) {
        check(std::fabs(rounded - value) <= 0.0005000001 + std::fabs(value) * 1e-15,
              "rounding moves a value by at most half a thousandth");
    }
}

// Texts of the characters a number is made of, so that most inputs are close calls.
std::string numericText(ByteReader& in) {
    static constexpr char kAlphabet[] = "0123456789+-.eE \t\n";
    std::string text;
    while (!in.empty()) {
        text.push_back(kAlphabet[in.take<std::uint8_t>() % (sizeof kAlphabet - 1)]);
    }
    return text;
}

void checkRead(const std::string& text, bool numericOnly) {
    const double value = quillmark::textToNumber(text);
    check(!std::isnan(value), "no text reads as a NaN");
    if (numericOnly) {
        // strtod in the C locale takes the same longest prefix once blanks, tabs and line
        // feeds are gone; its hexadecimal and word forms cannot occur in these texts.
        std::string packed;
        for (char c : text) {
            if (c != ' ' && c != '\t' && c != '\n') {
                packed.push_back(c);
            }
        }
        const double expected = std::strtod(packed.c_str(), nullptr);
        check(value == expected, "the digits read agree with strtod");
    }
    checkWritten(value, ".");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    switch (in.take<std::uint8_t>() % 4) {
    case 0:
        checkRead(numericText(in), true);
        break;
    case 1:
        checkRead(std::string(reinterpret_cast<const char*>(data), size), false);
        break;
    case 2:
        checkWritten(in.take<double>(), ".");
        break;
    default: {
        // Taken one after the other: the order of a call's arguments is not fixed.
        const auto value = in.take<double>();
        const std::string separator = in.take<std::uint8_t>() % 2 ? "," : ".";
        checkWritten(value, separator);
        break;
    }
    }
    return 0;
}
