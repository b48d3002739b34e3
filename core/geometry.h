// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Points and rectangles in twips, the unit of the picture and of the window.

namespace quillmark {

// A position measured from the picture area's top-left corner, in twips.
struct PicturePoint {
    float x = 0;
    float y = 0;
    bool operator==(const PicturePoint&) const = default;
};

// A position measured from the window's client area, in twips.
struct WindowPoint {
    float x = 0;
    float y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// Where the picture area lies in the window, in twips, as read at the moment of an event.
struct PictureArea {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    bool operator==(const PictureArea&) const = default;
};

// The horizontal and the vertical axis of the chart.
enum class Axis { X, Y };

inline constexpr float kTwipsPerPixel = 15.0f;

} // namespace quillmark
