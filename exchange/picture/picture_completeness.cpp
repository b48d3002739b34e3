// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_completeness.h"

#include "picture_file.h"

namespace quillmark {
namespace {

// After the last scan there must be an end-of-image marker. Segments are walked by their
// lengths, so the marker of an embedded thumbnail does not count.
bool jpegComplete(FileBytes& b) {
    qint64 at = 2; // after the start-of-image marker
    while (at + 1 < b.size && !b.failed()) {
        if (b.at(at) != 0xFF) {
            return false;
        }
        const uchar marker = b.at(at + 1);
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD9) {
            return !b.failed();
        }
        if (at + 3 >= b.size) {
            return false;
        }
        at += 2 + ((qint64(b.at(at + 2)) << 8) | b.at(at + 3));
        if (marker != 0xDA) {
            continue;
        }
        // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF00 nor a
        // restart marker; only its 0xFF bytes need a look, and memchr finds them fast.
        while (at + 1 < b.size && !b.failed()) {
            at = b.findFF(at);
            if (at + 1 >= b.size) {
                break;
            }
            const uchar next = b.at(at + 1);
            if (next != 0x00 && (next < 0xD0 || next > 0xD7)) {
                break;
            }
            ++at;
        }
    }
    return false;
}

// Walks the chain of data sub-blocks that starts at `at`; returns the offset after it.
qint64 skipSubBlocks(FileBytes& b, qint64 at) {
    while (at < b.size && !b.failed()) {
        const uchar length = b.at(at);
        at += 1 + length;
        if (length == 0) {
            return at;
        }
    }
    return b.size + 1;
}

// Blocks are walked up to the trailer; a file that ends before it lacks picture data.
bool gifComplete(FileBytes& b) {
    if (b.size < 13) {
        return false;
    }
    qint64 at = 13;
    if (b.at(10) & 0x80) {
        at += 3 * (qint64(1) << ((b.at(10) & 0x07) + 1));
    }
    while (at < b.size && !b.failed()) {
        const uchar block = b.at(at);
        if (block == 0x3B) {
            return !b.failed();
        }
        if (block == 0x21) {
            at = skipSubBlocks(b, at + 2);
        } else if (block == 0x2C) {
            if (at + 10 > b.size) {
                return false;
            }
            const uchar packed = b.at(at + 9);
            at += 10;
            if (packed & 0x80) {
                at += 3 * (qint64(1) << ((packed & 0x07) + 1));
            }
            at = skipSubBlocks(b, at + 1); // after the LZW minimum code size
        } else {
            return false;
        }
    }
    return false;
}

// Uncompressed rows must all be present; run-length coded files are left to the decoder.
// Every size in the header is weighed against the file's own size before it is multiplied,
// so that a header claiming an absurd picture cannot overflow the arithmetic.
bool bmpComplete(FileBytes& b) {
    if (b.size < 30) {
        return false;
    }
    const quint32 headerSize = b.le32(14);
    if (headerSize < 40) {
        return !b.failed(); // the old OS/2 header: rare, left to the decoder
    }
    if (b.size < 34) {
        return false; // cut inside the header that gives the picture's size
    }
    const quint32 compression = b.le32(30);
    if (compression != 0 && compression != 3) {
        return !b.failed();
    }
    const qint64 width = qint32(b.le32(18));
    const qint64 height = qint32(b.le32(22));
    const qint64 bitsPerPixel = b.le16(28);
    if (width <= 0 || height == 0 || bitsPerPixel == 0) {
        return !b.failed(); // no picture to speak of: the decoder refuses it
    }
    const qint64 rows = height < 0 ? -height : height;
    const qint64 pixelsOffset = b.le32(10);
    if (b.failed() || pixelsOffset > b.size) {
        return false;
    }
    const qint64 room = b.size - pixelsOffset;
    // width < 2^31 and bitsPerPixel < 2^16, so the row's bits fit easily in 64 bits.
    const qint64 stride = ((width * bitsPerPixel + 31) / 32) * 4;
    return stride <= room && rows <= room / stride;
}

} // namespace

bool walkPngChunks(FileBytes& b, const std::function<bool(const PngChunk&)>& visit) {
    qint64 at = 8; // after the signature
    while (at + 12 <= b.size && !b.failed()) {
        const PngChunk chunk{at, b.be32(at), b.be32(at + 4)};
        if (b.failed() || !visit(chunk)) {
            return false;
        }
        if (chunk.type == kPngEnd) {
            return !b.failed();
        }
        at += 12 + chunk.length;
    }
    return false;
}

bool pictureFileIsComplete(const PictureFile& file, const QByteArray& format) {
    if (format == "jpeg") {
        FileBytes bytes(file, qint64(1) << 20); // every byte of the scans is looked at
        return jpegComplete(bytes);
    }
    if (format == "png") {
        FileBytes bytes(file, 64); // one chunk's header at a time
        return walkPngChunks(bytes, [](const PngChunk&) { return true; });
    }
    if (format == "gif") {
        FileBytes bytes(file, qint64(1) << 18);
        return gifComplete(bytes);
    }
    if (format == "bmp") {
        FileBytes bytes(file, 64);
        return bmpComplete(bytes);
    }
    return true;
}

bool pictureFileEndsAtItsEnd(const PictureFile& file, const QByteArray& format) {
    static const char kJpegEnd[] = {char(0xFF), char(0xD9)};
    static const char kPngEnd[] = {0,   0,   0,          0,    'I',  'E',
                                   'N', 'D', char(0xAE), 0x42, 0x60, char(0x82)};
    const QByteArrayView end = format == "jpeg"  ? QByteArrayView(kJpegEnd, sizeof kJpegEnd)
                               : format == "png" ? QByteArrayView(kPngEnd, sizeof kPngEnd)
                                                 : QByteArrayView();
    if (end.isEmpty() || file.size() < end.size()) {
        return false;
    }
    char last[sizeof kPngEnd];
    return file.readAt(file.size() - end.size(), last, end.size()) == end.size() &&
           QByteArrayView(last, end.size()) == end;
}

} // namespace quillmark
