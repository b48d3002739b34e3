// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// PNG through libspng, decoded row by row straight into the picture as it is held.

#include "picture_decoding.h"

class QIODevice;

namespace quillmark {

// Colour pictures come out as RGB888, grey ones of up to 8 bits as Grayscale8, those with
// transparency as RGBA8888; 16-bit grey is left to Qt's reader. Reports its progress by row
// and stops between rows when asked to. Reads the file as it goes, so that a large file's
// bytes are never all in memory beside the picture.
[[nodiscard]] Decoded decodePng(QIODevice& file, PictureLoadProgress& progress);

} // namespace quillmark
