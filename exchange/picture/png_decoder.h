// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// PNG through libspng, decoded row by row straight into the picture as it is held; the rows of
// plain pictures by the decoder's own inflate and filters, libspng keeping the last word.

#include "picture_decoding.h"

#include <QtGlobal>

namespace quillmark {

class PictureFile;

// Where the critical chunks' checksums and the compressed data's check value are verified: by
// libspng as it decodes, or on a thread beside the decode that reads the file on its own (over
// a quarter of the decoder's time on a large picture stored with little compression). Either
// way the decode fails where and as libspng's own checks fail it.
enum class PngChecks { InTheDecoder, BesideTheDecoder };

// Files from this size on are checked beside the decode. Below it the thread's start costs
// about what it saves, and a file stored without filters, whose decode is little more than
// those checks, would wait for them.
inline constexpr qint64 kPngChecksBesideFrom = qint64(8) << 20;

// Who decodes the rows of a plain picture (8 bits a sample, grey or RGB, not interlaced, no
// transparency): the decoder's own inflate and filters, several times faster than libspng's on
// such files, with libspng decoding the file again from its start whenever they meet anything
// it would not have decoded without a word; or libspng alone. Any file gives the same picture,
// or the same failure, either way.
enum class PngRows { OwnWherePlain, Libspng };

// Colour pictures come out as RGB888, grey ones of up to 8 bits as Grayscale8, those with
// transparency as RGBA8888; 16-bit grey is left to Qt's reader. Tells the watch of its rows
// as they come. Reads the file as it goes, from its start, so that a large file's bytes are
// never all in memory beside the picture; a file that changes on the way is refused.
[[nodiscard]] Decoded decodePng(PictureFile& file, DecodeWatch& watch);
[[nodiscard]] Decoded decodePng(PictureFile& file, DecodeWatch& watch, PngChecks checks,
                                PngRows rows = PngRows::OwnWherePlain);

} // namespace quillmark
