// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The program's icon as pixels, drawn from its SVG drawing by the build (icon_render), so
// that the window shows it at start without an SVG renderer or an image decoder.

#include <cstdint>
#include <span>

namespace quillmark {

// One size of the icon: premultiplied ARGB, row by row, without padding.
struct IconPixels {
    int width = 0;
    int height = 0;
    const std::uint32_t* argb = nullptr;
};

// Every size the icon is built in, smallest first.
std::span<const IconPixels> iconPixels();

} // namespace quillmark
