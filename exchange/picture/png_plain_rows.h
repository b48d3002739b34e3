// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The rows of a plain PNG inflated and unfiltered here, straight into the picture, for the
// files libspng would decode without a word: it gives up at the first thing out of the way.

#include "picture_decoding.h"

#include <optional>
#include <vector>

namespace quillmark {

class PictureFile;

// The picture the rows go into: 8 bits a sample, 1 (grey) or 3 (RGB) bytes a pixel, rows from
// the top, the memory taken and not yet told to the watch.
struct PlainPngPicture {
    const QImage& image;
    uchar* pixels;
    qsizetype stride;
    int width;
    int height;
    int bytesPerPixel;
};

// How the rows' decode ended. Whole: every row is in and every check that libspng makes on the
// way passed, with nothing it would have read left unread. GivenUp: something was not as it is
// in a file libspng decodes whole (a checksum or the check value wrong, a stream that fails to
// inflate, a filter byte out of range, data too short or too long, a read that failed): the
// rows the watch was told of are in, and the file's decode is libspng's from its start. Ended:
// the watch ended the decode with failure.
struct PlainPngRows {
    enum class End { Whole, GivenUp, Ended } end;
    int rowsTold; // the rows from the top the watch was told of
    bool begun;   // whether the watch was told of the picture (begin)
    std::optional<DecodeFailure> failure;
};

// Files from this size on have their data chunks' checksums computed beside the decode
// (PngDataChecksums, checksumsBeside below); below it the thread's start costs more than it
// saves.
inline constexpr qint64 kPngDataChecksumsBesideFrom = qint64(512) << 10;

// Decodes the data chunks from the first one's data on: dataAt is where that data starts in
// the file and length the chunk's length, and buffer[at, end) the file's bytes from dataAt on,
// the file's position just after them.
// Tells the watch of the picture (begin) once the first row is in, and of its rows as they
// come, as often as the decode through libspng tells it. Every data chunk's checksum that
// libspng reads is compared, and the data's check value always.
[[nodiscard]] PlainPngRows decodePlainPngRows(PictureFile& file, std::vector<char>& buffer,
                                              size_t at, size_t end, qint64 dataAt, quint32 length,
                                              const PlainPngPicture& picture, DecodeWatch& watch,
                                              bool checksumsBeside);

} // namespace quillmark
