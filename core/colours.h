// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The colours the program paints with, as the platform's colour numbers: red in the low
// byte, green in the middle byte, blue in the high byte.

#include <cstdint>

namespace quillmark {

inline constexpr std::uint32_t kLightGreen = 0xC0FFC0;
inline constexpr std::uint32_t kBlue = 0xFF0000;
inline constexpr std::uint32_t kRed = 0x0000FF;
inline constexpr std::uint32_t kLightRed = 0xC0C0FF;
inline constexpr std::uint32_t kLightYellow = 0xC0FFFF;
inline constexpr std::uint32_t kPurple = 0xC000C0;

} // namespace quillmark
