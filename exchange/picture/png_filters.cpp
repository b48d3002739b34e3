// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_filters.h"

#include <cstdlib>

namespace quillmark {
namespace {

using uchar = unsigned char;

// The filter is chosen once a row, not once a byte, and the pixel to the left is carried in
// registers rather than read back from the row just written: the channels of a pixel are then
// independent chains the processor runs side by side, with no store and load between a pixel
// and the next.

void up(uchar* row, const uchar* previous, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        row[i] = uchar(row[i] + previous[i]);
    }
}

template <int kPixel> void sub(uchar* row, size_t bytes) {
    unsigned left[kPixel] = {};
    for (size_t i = 0; i + kPixel <= bytes; i += kPixel) {
#pragma GCC unroll 3
        for (int c = 0; c < kPixel; ++c) {
            left[c] = uchar(row[i + c] + left[c]);
            row[i + c] = uchar(left[c]);
        }
    }
}

template <int kPixel> void average(uchar* row, const uchar* previous, size_t bytes) {
    unsigned left[kPixel] = {};
    for (size_t i = 0; i + kPixel <= bytes; i += kPixel) {
#pragma GCC unroll 3
        for (int c = 0; c < kPixel; ++c) {
            left[c] = uchar(row[i + c] + ((left[c] + previous[i + c]) >> 1));
            row[i + c] = uchar(left[c]);
        }
    }
}

// The predictor of the PNG format: of left, above and upper left, the one nearest to
// left + above - upper left, ties going in that order.
inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : bc;
}

template <int kPixel> void paethRow(uchar* row, const uchar* previous, size_t bytes) {
    int left[kPixel] = {};
    int upperLeft[kPixel] = {};
    for (size_t i = 0; i + kPixel <= bytes; i += kPixel) {
#pragma GCC unroll 3
        for (int c = 0; c < kPixel; ++c) {
            const int above = previous[i + c];
            left[c] = uchar(row[i + c] + paeth(left[c], above, upperLeft[c]));
            upperLeft[c] = above;
            row[i + c] = uchar(left[c]);
        }
    }
}

template <int kPixel> void unfilter(int filter, uchar* row, const uchar* previous, size_t bytes) {
    switch (filter) {
    case 1:
        sub<kPixel>(row, bytes);
        break;
    case 2:
        up(row, previous, bytes);
        break;
    case 3:
        average<kPixel>(row, previous, bytes);
        break;
    case 4:
        paethRow<kPixel>(row, previous, bytes);
        break;
    default:
        break;
    }
}

} // namespace

void unfilterPngRow(int filter, unsigned char* row, const unsigned char* previous, size_t bytes,
                    int bytesPerPixel) {
    if (bytesPerPixel == 3) {
        unfilter<3>(filter, row, previous, bytes);
    } else {
        unfilter<1>(filter, row, previous, bytes);
    }
}

} // namespace quillmark
