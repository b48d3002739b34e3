// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_completeness.h"

#include "picture_file.h"

#include <cstring>
#include <vector>

namespace quillmark {
namespace {

// The file's bytes by blocks of the size given, read as the walk reaches them. A byte that
// cannot be read reads as 0 and marks the walk failed.
class Bytes {
public:
    Bytes(const PictureFile& file, qint64 blockSize)
        : size(file.size()), file_(file), block_(size_t(blockSize)) {}

    const qint64 size;
    bool failed() const { return failed_; }

    uchar at(qint64 i) { return hold(i) ? uchar(block_[size_t(i - start_)]) : 0; }
    quint32 le16(qint64 i) { return at(i) | (quint32(at(i + 1)) << 8); }
    quint32 le32(qint64 i) { return le16(i) | (le16(i + 2) << 16); }
    quint32 be32(qint64 i) {
        return (quint32(at(i)) << 24) | (quint32(at(i + 1)) << 16) | (quint32(at(i + 2)) << 8) |
               at(i + 3);
    }

    // The offset of the first 0xFF at or after from; size when there is none.
    qint64 findFF(qint64 from) {
        while (from < size && hold(from)) {
            const char* begin = block_.data() + (from - start_);
            const void* ff = std::memchr(begin, 0xFF, size_t(start_ + length_ - from));
            if (ff != nullptr) {
                return from + (static_cast<const char*>(ff) - begin);
            }
            from = start_ + length_;
        }
        return size;
    }

private:
    bool hold(qint64 i) {
        if (i >= start_ && i < start_ + length_) {
            return true;
        }
        if (failed_ || i < 0 || i >= size) {
            failed_ = true;
            return false;
        }
        const qint64 got = file_.readAt(i, block_.data(), qint64(block_.size()));
        if (got <= 0) {
            failed_ = true;
            return false;
        }
        start_ = i;
        length_ = got;
        return true;
    }

    const PictureFile& file_;
    std::vector<char> block_;
    qint64 start_ = 0;
    qint64 length_ = 0;
    bool failed_ = false;
};

// After the last scan there must be an end-of-image marker. Segments are walked by their
// lengths, so the marker of an embedded thumbnail does not count.
bool jpegComplete(Bytes& b) {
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

// Chunks are walked by their lengths up to the end chunk.
bool pngComplete(Bytes& b) {
    qint64 at = 8; // after the signature
    while (at + 12 <= b.size && !b.failed()) {
        const qint64 length = b.be32(at);
        if (b.be32(at + 4) == 0x49454E44) { // "IEND"
            return !b.failed();
        }
        at += 12 + length;
    }
    return false;
}

// Walks the chain of data sub-blocks that starts at `at`; returns the offset after it.
qint64 skipSubBlocks(Bytes& b, qint64 at) {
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
bool gifComplete(Bytes& b) {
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
bool bmpComplete(Bytes& b) {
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

bool pictureFileIsComplete(const PictureFile& file, const QByteArray& format) {
    if (format == "jpeg") {
        Bytes bytes(file, qint64(1) << 20); // every byte of the scans is looked at
        return jpegComplete(bytes);
    }
    if (format == "png") {
        Bytes bytes(file, 64); // one chunk's header at a time
        return pngComplete(bytes);
    }
    if (format == "gif") {
        Bytes bytes(file, qint64(1) << 18);
        return gifComplete(bytes);
    }
    if (format == "bmp") {
        Bytes bytes(file, 64);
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
