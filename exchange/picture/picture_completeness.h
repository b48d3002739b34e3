// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Whether a picture file holds the whole picture or ends early.

#include "file_bytes.h"

#include <QByteArray>

#include <functional>

namespace quillmark {

class PictureFile;

// Walks the file's structure to its end: a JPEG's markers, a PNG's chunks, a GIF's blocks, an
// uncompressed BMP's rows. The JPEG, GIF and BMP decoders pad a file that ends early and
// report success, and a picture shown while it decodes must be known to end before its first
// rows show. Formats not named, and run-length coded BMP files, count as complete. The file
// is read apart from its position, so that this may run beside a decoder; a file found
// changed counts as incomplete, and the file says so (PictureFile::changed).
[[nodiscard]] bool pictureFileIsComplete(const PictureFile& file, const QByteArray& format);

// Whether the file's last bytes are the end its format gives it: a JPEG's end-of-image marker,
// a PNG's end chunk. A JPEG or PNG cut off anywhere after its header cannot end so (in a
// JPEG's compressed data a 0xFF byte is never followed by that marker's code), so a file
// that does is whole without a walk, and a file just chosen need not be read to its end
// before its first rows show. One that does not may still be whole, with bytes after its
// end: it is walked.
[[nodiscard]] bool pictureFileEndsAtItsEnd(const PictureFile& file, const QByteArray& format);

// A PNG chunk as the walk over the file meets it.
struct PngChunk {
    qint64 at;     // the offset of its length field; its data starts 8 bytes later
    qint64 length; // of its data, as its header says
    quint32 type;  // its four letters, the first in the top byte
};

inline constexpr quint32 kPngEnd = 0x49454E44; // "IEND"

// Walks a PNG's chunks by their lengths from the first, handing each to visit, up to and with
// the end chunk. Whether the end chunk was reached, every byte of the headers read; false as
// soon as visit returns false.
[[nodiscard]] bool walkPngChunks(FileBytes& bytes,
                                 const std::function<bool(const PngChunk&)>& visit);

} // namespace quillmark
