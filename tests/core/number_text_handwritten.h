// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The conversions as they were written by hand, kept for a while so that the standard
// library's versions can be compared with them over many inputs.

#include <string>
#include <string_view>

namespace quillmark::handwritten {

double textToNumber(std::string_view text);
std::string numberToText(double value, std::string_view decimalSeparator = ".");
double roundToThousandths(double value);

} // namespace quillmark::handwritten
