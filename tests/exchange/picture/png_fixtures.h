// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// PNG files put together by the tests chunk by chunk, to be damaged where a test needs it.

#include "generated_pictures.h"

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <random>

namespace quillmark::test {

// A PNG's header: its size, bits a sample, colour type (2 RGB, 3 palette) and interlacing.
inline QByteArray pngHeader(int width, int height, int depth, int colourType,
                            bool interlaced = false) {
    return bigEndian(quint32(width)) + bigEndian(quint32(height)) + char(depth) + char(colourType) +
           QByteArray(2, '\0') + char(interlaced ? 1 : 0);
}

// Random samples as a PNG's data holds them before compression: each row led by its filter
// byte (none), the rows of each pass of Adam7 in turn when interlaced. Random bytes hardly
// compress, so that the file is about as large as its picture.
inline QByteArray pngRows(int width, int height, int bytesPerPixel, bool interlaced = false,
                          unsigned seed = 7) {
    static constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    std::mt19937 random(seed);
    QByteArray rows;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int w =
            interlaced ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : width;
        const int h =
            interlaced ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : height;
        for (int y = 0; w > 0 && y < h; ++y) {
            rows += '\0';
            for (int x = 0; x < w * bytesPerPixel; ++x) {
                rows += char(random() & 0xFF);
            }
        }
    }
    return rows;
}

// The zlib stream of those bytes.
inline QByteArray deflated(const QByteArray& bytes) {
    QByteArray out(qsizetype(compressBound(uLong(bytes.size()))), '\0');
    uLongf length = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), 1);
    out.truncate(qsizetype(length));
    return out;
}

// A PNG of that header and stream, the chunks given (of their own) between them, the stream in
// data chunks of chunkBytes each as Qt's writer cuts it.
inline QByteArray pngFile(const QByteArray& header, const QByteArray& stream,
                          const QByteArray& chunks = {}, qsizetype chunkBytes = 8192) {
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + chunks;
    for (qsizetype at = 0; at < stream.size(); at += chunkBytes) {
        out += pngChunk("IDAT", stream.mid(at, chunkBytes));
    }
    return out + pngChunk("IEND", {});
}

// Where each chunk of a PNG starts.
inline QList<qsizetype> pngChunkStarts(const QByteArray& file) {
    QList<qsizetype> starts;
    for (qsizetype at = 8; at + 12 <= file.size();) {
        starts.append(at);
        const quint32 length = (quint32(uchar(file[at])) << 24) |
                               (quint32(uchar(file[at + 1])) << 16) |
                               (quint32(uchar(file[at + 2])) << 8) | uchar(file[at + 3]);
        at += 12 + qsizetype(length);
    }
    return starts;
}

// The file with one bit of a chunk's checksum flipped: the chunk-th from the start, or from the
// end when negative (-1 the last).
inline QByteArray withWrongChecksum(QByteArray file, int chunk) {
    const QList<qsizetype> starts = pngChunkStarts(file);
    const qsizetype i = chunk < 0 ? starts.size() + chunk : chunk;
    const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : file.size();
    file[end - 1] = char(file[end - 1] ^ 0x01);
    return file;
}

} // namespace quillmark::test
