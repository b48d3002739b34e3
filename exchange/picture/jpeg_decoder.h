// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// JPEG through libjpeg, decoded row by row straight into the picture as it is held.

#include "picture_decoding.h"

namespace quillmark {

class PictureFile;

// Colour pictures come out as RGB888 and grey ones as Grayscale8; CMYK is left to Qt's
// reader. Reads the file as it goes, from its start; a file that ends before its picture
// does, or that changes on the way, is refused, and so is data that stops inside a scan. The
// orientation tag is not applied here. A large picture of one scan is decoded in bands of rows
// on several threads, as many as bands when that is above 0 and else as the picture's size and
// the machine's cores make best; the pixels are those of one decoder from the top all the
// same. The watch is told everything on the calling thread: the rows in from the top.
[[nodiscard]] Decoded decodeJpeg(PictureFile& file, DecodeWatch& watch, int bands = 0);

} // namespace quillmark
