// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_checksums.h"

#include "file_bytes.h"
#include "picture_completeness.h"
#include "picture_file.h"

// zlib only reads what it is given to inflate.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace quillmark {
namespace {

constexpr quint32 kHeader = 0x49484452; // "IHDR"
constexpr quint32 kData = 0x49444154;   // "IDAT"

// libspng reads a chunk's data from its start in pieces of this many bytes, and gives its
// inflate one piece at a time.
constexpr qint64 kPiece = 8192;

// The bytes of the inflated picture data: each row of each pass its filter byte and its
// samples. -1 when the header is not one libspng decodes, or the size is past any picture held.
qint64 inflatedSize(FileBytes& b, const PngChunk& header) {
    if (header.length != 13) {
        return -1;
    }
    const qint64 data = header.at + 8;
    const qint64 width = b.be32(data);
    const qint64 height = b.be32(data + 4);
    const int depth = b.at(data + 8);
    const int colourType = b.at(data + 9);
    const bool interlaced = b.at(data + 12) == 1;
    const int channels = colourType == 0   ? 1
                         : colourType == 2 ? 3
                         : colourType == 3 ? 1
                         : colourType == 4 ? 2
                         : colourType == 6 ? 4
                                           : 0;
    if (channels == 0 || depth == 0 || depth > 16 || width == 0 || height == 0 ||
        width > INT32_MAX || height > INT32_MAX) {
        return -1;
    }
    // The passes of Adam7: where each starts and how far apart its pixels are.
    static constexpr int kStartX[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int kStartY[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int kStepX[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kStepY[7] = {8, 8, 8, 4, 4, 2, 2};
    qint64 total = 0;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const qint64 w =
            interlaced ? (width - kStartX[pass] + kStepX[pass] - 1) / kStepX[pass] : width;
        const qint64 h =
            interlaced ? (height - kStartY[pass] + kStepY[pass] - 1) / kStepY[pass] : height;
        if (w <= 0 || h <= 0) {
            continue;
        }
        const qint64 rowBytes = (w * channels * depth + 7) / 8 + 1;
        if (rowBytes > (qint64(1) << 40) / h) {
            return -1; // never held: refused before its data is read
        }
        total += rowBytes * h;
    }
    return total;
}

// The picture data inflated as libspng inflates it, into a scratch buffer.
class Inflate {
public:
    explicit Inflate(qint64 needed) : needed_(needed), open_(inflateInit(&z_) == Z_OK) {}
    ~Inflate() {
        if (open_) {
            inflateEnd(&z_);
        }
    }
    Inflate(const Inflate&) = delete;
    Inflate& operator=(const Inflate&) = delete;

    bool done() const { return done_ || !open_; }
    bool checkValueWrong() const { return checkValueWrong_; }
    bool failed() const { return !open_; }

    // Part of a piece: once the picture's bytes are all out, the rest of the piece is still
    // given, with no room for more, as libspng's inflate has the whole piece when it fills its
    // last row and goes on as far as it can without writing.
    void give(QByteArrayView bytes) {
        z_.next_in = reinterpret_cast<const Bytef*>(bytes.data());
        z_.avail_in = uInt(bytes.size());
        while (!done() && z_.avail_in > 0) {
            const qint64 room = std::min<qint64>(qint64(scratch_.size()), needed_ - out_);
            z_.next_out = scratch_.data();
            z_.avail_out = uInt(room);
            const int result = inflate(&z_, Z_NO_FLUSH);
            out_ += room - z_.avail_out;
            if (result == Z_DATA_ERROR && z_.msg &&
                std::strcmp(z_.msg, "incorrect data check") == 0) {
                checkValueWrong_ = true;
            }
            if (result == Z_BUF_ERROR) {
                return; // the picture is out and the rest needs room to go on
            }
            if (result != Z_OK) {
                done_ = true; // the end of the stream, or damage libspng meets itself
            }
        }
    }
    // The end of a piece: libspng reads no more once the picture is out.
    void pieceEnds() {
        if (out_ >= needed_) {
            done_ = true;
        }
    }
    // No more data: the chunks of picture data end.
    void ends() { done_ = true; }

private:
    z_stream z_{};
    std::vector<Bytef> scratch_ = std::vector<Bytef>(size_t(1) << 16);
    const qint64 needed_;
    qint64 out_ = 0;
    bool open_;
    bool done_ = false;
    bool checkValueWrong_ = false;
};

} // namespace

PngChecksums::PngChecksums(const PictureFile& file) : file_(file), thread_([this] { run(); }) {}

PngChecksums::~PngChecksums() {
    stop_ = true;
    thread_.join();
}

void PngChecksums::clear(qint64 to) {
    checkedTo_.store(to, std::memory_order_release);
    checkedTo_.notify_all();
}

PngChecksums::Checked PngChecksums::checkedBefore(qint64 end) {
    qint64 to = checkedTo_.load(std::memory_order_acquire);
    while (to < end) {
        checkedTo_.wait(to, std::memory_order_acquire);
        to = checkedTo_.load(std::memory_order_acquire);
    }
    // A check that ended early leaves a place past which nothing may be read.
    qint64 limit = to;
    const qint64 mismatch = mismatchAt_.load(std::memory_order_relaxed);
    const qint64 unread = unreadFrom_.load(std::memory_order_relaxed);
    if (to == kAll && mismatch >= 0) {
        limit = std::min(limit, mismatch);
    }
    if (to == kAll && unread >= 0) {
        limit = std::min(limit, unread);
    }
    if (end <= limit) {
        return {Verdict::Match, limit};
    }
    return {mismatch >= 0 && mismatch < end ? Verdict::Mismatch : Verdict::Unread, limit};
}

bool PngChecksums::checkValueWrong() {
    qint64 to = checkedTo_.load(std::memory_order_acquire);
    while (to != kAll) {
        checkedTo_.wait(to, std::memory_order_acquire);
        to = checkedTo_.load(std::memory_order_acquire);
    }
    return checkValueWrong_.load(std::memory_order_relaxed);
}

void PngChecksums::run() {
    FileBytes bytes(file_, qint64(1) << 20);
    std::optional<Inflate> inflating;
    bool dataSeen = false;
    const bool walked = walkPngChunks(bytes, [&](const PngChunk& chunk) {
        const qint64 checksumAt = chunk.at + 8 + chunk.length;
        if ((chunk.type & 0x20000000) != 0) {
            clear(checksumAt + 4); // an ancillary chunk's checksum is libspng's to judge
            return !stop_;
        }
        if (checksumAt + 4 > bytes.size) {
            return false; // cut off: the decoder meets the end itself
        }
        clear(checksumAt);
        const bool data = chunk.type == kData;
        if (data && !dataSeen) {
            dataSeen = true;
        } else if (!data && dataSeen && inflating) {
            inflating->ends(); // the data chunks are over: libspng reads no data after them
        }
        const bool inflateThis = data && inflating && !inflating->done();
        const char type[4] = {char(chunk.type >> 24), char(chunk.type >> 16), char(chunk.type >> 8),
                              char(chunk.type)};
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        const qint64 start = chunk.at + 8;
        for (qint64 piece = 0; piece < chunk.length; piece += kPiece) {
            if (stop_) {
                return false;
            }
            const qint64 pieceEnd = std::min(chunk.length, piece + kPiece);
            for (qint64 at = piece; at < pieceEnd;) {
                const QByteArrayView part = bytes.from(start + at, pieceEnd - at);
                if (part.isEmpty()) {
                    return false;
                }
                crc =
                    crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), size_t(part.size()));
                if (inflateThis) {
                    inflating->give(part);
                }
                at += part.size();
            }
            if (inflateThis) {
                inflating->pieceEnds();
            }
        }
        if (chunk.type == kHeader && !dataSeen && !inflating) {
            const qint64 needed = inflatedSize(bytes, chunk);
            if (needed > 0) {
                inflating.emplace(needed);
            }
        }
        const quint32 stored = bytes.be32(checksumAt);
        if (bytes.failed()) {
            return false;
        }
        if (stored != quint32(crc)) {
            mismatchAt_.store(checksumAt, std::memory_order_relaxed);
            return false;
        }
        clear(checksumAt + 4);
        return !stop_;
    });
    (void)walked;
    if (bytes.failed() && mismatchAt_.load(std::memory_order_relaxed) < 0) {
        unreadFrom_.store(checkedTo_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    if (inflating && inflating->failed()) {
        unreadFrom_.store(checkedTo_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    checkValueWrong_.store(inflating && inflating->checkValueWrong(), std::memory_order_relaxed);
    clear(kAll);
}

} // namespace quillmark
