// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

namespace quillmark {
namespace {

TEST(TextToNumber, LongestLeadingNumericPart) {
    struct Case {
        std::string name;
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"plain integer", "1000", 1000},
        {"blanks inside are ignored", " 1 2.5e1x", 125},
        {"tabs and line feeds are ignored", "\t1\n0", 10},
        {"carriage return ends the number", "1\r0", 1},
        {"decimal point is a period", "2.5", 2.5},
        {"comma ends the number", "2,5", 2},
        {"second period ends the number", "1.2.3", 1.2},
        {"leading period", ".5", 0.5},
        {"negative", "-3.25", -3.25},
        {"explicit plus", "+7", 7},
        {"exponent", "1E-3", 0.001},
        {"exponent with plus", "2e+2", 200},
        {"exponent without digits is left out", "4e", 4},
        {"exponent sign without digits is left out", "4e-x", 4},
        {"no numeric prefix", "abc", 0},
        {"empty", "", 0},
        {"sign alone", "-", 0},
        {"period alone", ".", 0},
        {"double sign", "+-5", 0},
        {"trailing text", "16 units", 16},
        {"underflow gives zero", "1e-400", 0},
        {"overflow gives infinity", "1e400", INFINITY},
        {"negative overflow", "-1e400", -INFINITY},
        {"long mantissa overflow", "123456789e305", INFINITY},
        {"leading zeros underflow", "0.0001e-330", 0},
        {"infinity is not a number word", "inf", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textToNumber(c.text), c.expected);
    }
}

TEST(NumberToText, GeneralFormat) {
    struct Case {
        std::string name;
        double value;
        std::string separator;
        std::string expected;
    };
    const Case cases[] = {
        {"whole number", 5, ".", "5"},
        {"zero", 0, ".", "0"},
        {"negative zero", -0.0, ".", "0"},
        {"single fraction", 3.333333432674408, ".", "3.33333343267441"},
        {"double third", 6.666666666666668, ".", "6.66666666666667"},
        {"fifteen digits stay plain", 123456789012345, ".", "123456789012345"},
        {"1E+15 is exponent form", 1e15, ".", "1E+15"},
        {"rounds up into exponent form", 999999999999999.9, ".", "1E+15"},
        {"large with mantissa", 1234567890123456, ".", "1.23456789012346E+15"},
        {"very large", 1.5e300, ".", "1.5E+300"},
        {"0.0001 is plain", 0.0001, ".", "0.0001"},
        {"1E-05 is exponent form", 0.00001, ".", "1E-05"},
        {"small with digits", 0.000123456789012345, ".", "0.000123456789012345"},
        {"tiny negative", -2.5e-7, ".", "-2.5E-07"},
        {"negative", -25, ".", "-25"},
        {"negative fraction", -0.125, ".", "-0.125"},
        {"comma separator", 2.5, ",", "2,5"},
        {"comma separator in exponent form", 1.5e-10, ",", "1,5E-10"},
        {"separator unused for whole numbers", 1000, ",", "1000"},
        {"readout value", 10.0000007, ".", "10.0000007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numberToText(c.value, c.separator), c.expected);
    }
}

TEST(RoundToThousandths, HalvesGoToEven) {
    struct Case {
        std::string name;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"0.0625 down to even", 0.0625, 0.062},
        {"0.1875 up to even", 0.1875, 0.188},
        {"negative half to even", -0.0625, -0.062},
        {"single third", 3.333333432674408, 3.333},
        {"near ten", 10.0000007, 10},
        {"whole", 5, 5},
        {"negative rounding to zero shows no sign", -0.0004, 0},
        {"huge stays", 1e20, 1e20},
        {"tiny becomes zero", 1e-300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double rounded = roundToThousandths(c.value);
        EXPECT_EQ(rounded, c.expected);
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << "negative zero";
    }
    EXPECT_EQ(numberToText(roundToThousandths(0.0625)), "0.062");
    EXPECT_EQ(numberToText(roundToThousandths(0.1875)), "0.188");
}

// Numbers that put the conversions to the test: any bit pattern (subnormals, infinities and
// NaNs included), numbers a hair from a tie in the 15th digit, and readout values a hair
// from a tie in the thousandths, with their few decimals.
double sampleNumber(std::mt19937_64& random) {
    switch (random() % 3) {
    case 0:
        return std::bit_cast<double>(random());
    case 1: {
        std::string text = std::to_string(1 + random() % 9) + ".";
        for (int k = 0; k < 13; ++k) {
            text += static_cast<char>('0' + random() % 10);
        }
        text += "5" + std::to_string(random() % 3) + "e" +
                std::to_string(static_cast<int>(random() % 640) - 325);
        return std::strtod(text.c_str(), nullptr);
    }
    default: {
        const double thousandths = static_cast<double>(static_cast<std::int64_t>(random() >> 14) -
                                                       (std::int64_t(1) << 49));
        const double nudge = static_cast<double>(static_cast<int>(random() % 5) - 2) * 1e-17;
        return (thousandths + 0.5) / 1000.0 / std::pow(10.0, static_cast<int>(random() % 12)) +
               nudge;
    }
    }
}

// Texts a number is made of: a sign or two, digits with leading zeros, a period, an
// exponent around the ends of the double range or beyond, blanks anywhere and stray
// characters after.
std::string sampleText(std::mt19937_64& random) {
    const auto digits = [&](std::size_t most) {
        std::string part(random() % (most + 1), '0');
        for (char& c : part) {
            c = static_cast<char>(random() % 3 == 0 ? '0' : '0' + random() % 10);
        }
        return part;
    };
    static constexpr const char* kSigns[] = {"", "", "-", "+", "+-", "--"};
    std::string text = kSigns[random() % 6];
    text += digits(20);
    if (random() % 2) {
        text += "." + digits(20);
    }
    if (random() % 2) {
        text += random() % 2 ? "e" : "E";
        text += kSigns[random() % 4];
        const std::uint64_t kind = random() % 3;
        text += kind == 0   ? digits(4)
                : kind == 1 ? std::to_string(290 + random() % 50)
                            : std::to_string(random() % 100000);
    }
    static constexpr char kStray[] = "0123456789+-.eE \t\n,xinf";
    for (std::uint64_t k = random() % 4; k > 0; --k) {
        text += kStray[random() % (sizeof kStray - 1)];
    }
    for (std::uint64_t k = random() % 3; k > 0; --k) {
        text.insert(random() % (text.size() + 1), random() % 2 ? " " : "\t");
    }
    return text;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string bitsOf(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// The C library's reading, which is the one the text boxes mean once its own forms are left
// out: a sign must be followed by a digit or a period, and hexadecimal numbers, "inf" and
// "nan" end where a letter other than an exponent's e begins.
double cLibraryReading(const std::string& text) {
    std::string numeric;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            continue;
        }
        if (std::string_view("0123456789+-.eE").find(c) == std::string_view::npos) {
            break;
        }
        numeric.push_back(c);
    }
    const std::size_t digitsFrom = !numeric.empty() && (numeric[0] == '+' || numeric[0] == '-');
    if (digitsFrom == numeric.size() || numeric[digitsFrom] == '+' || numeric[digitsFrom] == '-') {
        return 0;
    }
    return std::strtod(numeric.c_str(), nullptr);
}

// The C library's general format at 15 digits, as the value boxes show it.
std::string cLibraryText(double value, std::string_view separator) {
    if (!std::isfinite(value)) {
        return {};
    }
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.15G", value == 0 ? 0.0 : value);
    std::string text;
    for (const char* c = printed; *c != 0; ++c) {
        text += *c == '.' ? std::string(separator) : std::string(1, *c);
    }
    return text;
}

// The conversions give, bit for bit and character for character, what the C library's
// reading and printing give, over a large sample that is the same at every run. (The
// hand-written conversions the standard library's replaced agreed with them over eight
// million of each.)
TEST(NumberText, AgreesWithTheCLibrary) {
    std::mt19937_64 random(20260322);
    int mismatches = 0;
    const auto mismatch = [&]() { return ++mismatches <= 10; };
    for (int k = 0; k < 1 << 18; ++k) {
        const double value = sampleNumber(random);
        const std::string_view separator = k % 2 ? "," : ".";
        const std::string text = numberToText(value, separator);
        const std::string printed = cLibraryText(value, separator);
        if (text != printed && mismatch()) {
            ADD_FAILURE() << "numberToText of " << bitsOf(value) << ": " << text
                          << " where the C library prints " << printed;
        }

        const std::string typed = sampleText(random);
        const double read = textToNumber(typed);
        const double expected = cLibraryReading(typed);
        if (!sameBits(read, expected) && mismatch()) {
            ADD_FAILURE() << "textToNumber of \"" << typed << "\": " << bitsOf(read)
                          << " where the C library reads " << bitsOf(expected);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace quillmark
