// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// JPEG through TurboJPEG, decoded straight into the picture as it is held.

#include "picture_decoding.h"

namespace quillmark {

// Colour pictures come out as RGB888 and grey ones as Grayscale8; CMYK is left to Qt's
// reader. A file that ends before its picture does is refused through the decoder's own
// warning. The orientation tag is not applied here.
[[nodiscard]] Decoded decodeJpeg(const uchar* data, qint64 size, PictureLoadProgress& progress);

} // namespace quillmark
