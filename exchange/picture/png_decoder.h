// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// PNG through libspng, decoded row by row straight into the picture as it is held.

#include "picture_decoding.h"

namespace quillmark {

class PictureFile;

// Colour pictures come out as RGB888, grey ones of up to 8 bits as Grayscale8, those with
// transparency as RGBA8888; 16-bit grey is left to Qt's reader. Tells the watch of its rows
// as they come. Reads the file as it goes, from its start, so that a large file's bytes are
// never all in memory beside the picture; a file that changes on the way is refused.
[[nodiscard]] Decoded decodePng(PictureFile& file, DecodeWatch& watch);

} // namespace quillmark
