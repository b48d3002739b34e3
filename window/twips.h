// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The layout is given in twips; the widgets live in logical pixels, 15 twips each.

#include "colours.h"
#include "geometry.h"

#include <QColor>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace quillmark {

constexpr int twipsToPixels(int twips) {
    return twips / static_cast<int>(kTwipsPerPixel);
}

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// A colour number of the platform as Qt's colour.
constexpr QColor colourFromNumber(std::uint32_t number) {
    return QColor(static_cast<int>(number & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                  static_cast<int>((number >> 16) & 0xFF));
}

} // namespace quillmark
