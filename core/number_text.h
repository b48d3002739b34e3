// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Conversions between the texts of the boxes and numbers, and the readout rounding.

#include <string>
#include <string_view>

namespace quillmark {

// The longest leading numeric part of a text, blanks, tabs and line feeds ignored wherever
// they stand; a period is the decimal point in every locale; no numeric prefix gives 0.
// A magnitude beyond the double range gives an infinity, which the mapping then refuses.
[[nodiscard]] double textToNumber(std::string_view text);

// General number format: at most 15 significant digits, no trailing zeros, exponent form
// (1E+15, 1E-05) only for very large or very small magnitudes.
[[nodiscard]] std::string numberToText(double value, std::string_view decimalSeparator = ".");

// The nearest multiple of 0.001, a value exactly halfway going to the even neighbour.
[[nodiscard]] double roundToThousandths(double value);

} // namespace quillmark
