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
// orientation tag is not applied here.
[[nodiscard]] Decoded decodeJpeg(PictureFile& file, DecodeWatch& watch);

} // namespace quillmark
