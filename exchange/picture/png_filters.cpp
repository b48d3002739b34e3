// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_filters.h"

#include <cstdlib>

namespace quillmark {
namespace {

using uchar = unsigned char;

// The filter is chosen once a row, not once a byte: the loops below are each the whole of a
// row's work, and the pixel width is a constant in them, so that the channels of a pixel are
// independent chains the processor runs side by side.

void up(uchar* row, const uchar* previous, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        row[i] = uchar(row[i] + previous[i]);
    }
}

template <int kPixel> void sub(uchar* row, size_t bytes) {
    for (size_t i = kPixel; i < bytes; ++i) {
        row[i] = uchar(row[i] + row[i - kPixel]);
    }
}

template <int kPixel> void average(uchar* row, const uchar* previous, size_t bytes) {
    const size_t first = bytes < kPixel ? bytes : kPixel;
    for (size_t i = 0; i < first; ++i) {
        row[i] = uchar(row[i] + (previous[i] >> 1));
    }
    for (size_t i = kPixel; i < bytes; ++i) {
        row[i] = uchar(row[i] + ((unsigned(row[i - kPixel]) + previous[i]) >> 1));
    }
}

// The predictor of the PNG format: of left, above and upper left, the one nearest to
// left + above - upper left, ties going in that order.
inline unsigned paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return unsigned(pa <= pb && pa <= pc ? a : bc);
}

template <int kPixel> void paethRow(uchar* row, const uchar* previous, size_t bytes) {
    const size_t first = bytes < kPixel ? bytes : kPixel;
    for (size_t i = 0; i < first; ++i) {
        row[i] = uchar(row[i] + previous[i]);
    }
    for (size_t i = kPixel; i < bytes; ++i) {
        row[i] = uchar(row[i] + paeth(row[i - kPixel], previous[i], previous[i - kPixel]));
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
