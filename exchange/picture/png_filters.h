// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A PNG row's filter undone, one loop per filter type, for 8-bit samples.

#include <cstddef>

namespace quillmark {

// Undoes filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth; the caller has refused any other) on
// row, in place, against previous, the row above as it came out (all zeros for the first row).
// bytesPerPixel is 1 or 3. Gives the bytes libspng gives for the same row.
void unfilterPngRow(int filter, unsigned char* row, const unsigned char* previous, size_t bytes,
                    int bytesPerPixel);

} // namespace quillmark
