// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_plain_rows.h"

#include "adler32.h"
#include "picture_file.h"
#include "png_data_checksums.h"
#include "png_filters.h"

// zlib only reads what it is given to inflate.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace quillmark {
namespace {

constexpr quint32 kData = 0x49444154; // "IDAT"
// The longest chunk the format allows; libspng refuses a longer one.
constexpr quint32 kLongestChunk = 0x7FFFFFFF;

// The data chunks' bytes as zlib takes them, each chunk's checksum compared where libspng
// compares it, as the chunk after it is reached: computed over the bytes as they pass, or
// beside, when a thread checks them.
class DataChunks {
public:
    DataChunks(PictureFile& file, std::vector<char>& buffer, size_t at, size_t end, qint64 dataAt,
               quint32 length, PngDataChecksums* beside)
        : file_(file), buffer_(buffer), at_(at), end_(end), left_(length),
          checksumEnd_(dataAt + length + 4), beside_(beside) {
        startChunk();
    }

    // Gives zlib the next bytes of the data; false when there are none (the chunk after the
    // data is not a data chunk, a checksum is wrong, or the file could not be read).
    bool feed(z_stream& z) {
        while (left_ == 0) {
            char next[12];
            if (!take(next, sizeof next)) {
                return false;
            }
            if (beside_ ? !beside_->rightUpTo(checksumEnd_) : be32(next) != quint32(crc_)) {
                return false;
            }
            left_ = be32(next + 4);
            if (be32(next + 8) != kData || left_ > kLongestChunk) {
                return false;
            }
            checksumEnd_ += 8 + qint64(left_) + 4;
            startChunk();
        }
        if (at_ == end_ && !refill()) {
            return false;
        }
        const size_t given = std::min<size_t>(left_, end_ - at_);
        const auto* bytes = reinterpret_cast<const Bytef*>(buffer_.data() + at_);
        if (!beside_) {
            crc_ = crc32_z(crc_, bytes, given);
        }
        z.next_in = bytes;
        z.avail_in = uInt(given);
        at_ += given;
        left_ -= quint32(given);
        return true;
    }

    // Reads the rest of the chunk the data ends in, as libspng does once it has the picture;
    // false when the file does not hold it.
    bool finishChunk() {
        while (left_ > 0) {
            if (at_ == end_ && !refill()) {
                return false;
            }
            const size_t skipped = std::min<size_t>(left_, end_ - at_);
            at_ += skipped;
            left_ -= quint32(skipped);
        }
        return true;
    }

private:
    static quint32 be32(const char* p) {
        const auto* u = reinterpret_cast<const uchar*>(p);
        return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
    }

    void startChunk() {
        static constexpr Bytef kType[4] = {'I', 'D', 'A', 'T'};
        if (!beside_) {
            crc_ = crc32_z(0, kType, 4);
        }
    }

    bool refill() {
        const qint64 got = file_.read(buffer_.data(), qint64(buffer_.size()));
        if (got <= 0) {
            return false;
        }
        at_ = 0;
        end_ = size_t(got);
        return true;
    }

    bool take(char* into, size_t length) {
        while (length > 0) {
            if (at_ == end_ && !refill()) {
                return false;
            }
            const size_t taken = std::min(length, end_ - at_);
            std::memcpy(into, buffer_.data() + at_, taken);
            at_ += taken;
            into += taken;
            length -= taken;
        }
        return true;
    }

    PictureFile& file_;
    std::vector<char>& buffer_;
    size_t at_;
    size_t end_;
    quint32 left_;       // of the current chunk's data, not yet given to zlib
    qint64 checksumEnd_; // where the current chunk ends in the file
    PngDataChecksums* beside_;
    uLong crc_ = 0;
};

// zlib's inflate with the check value computed here, over the rows as they come out, and
// compared with the one the stream ends with, as zlib would.
class Inflate {
public:
    explicit Inflate(DataChunks& chunks)
        : chunks_(chunks), open_(inflateInit(&z_) == Z_OK && inflateValidate(&z_, 0) == Z_OK) {}
    ~Inflate() { inflateEnd(&z_); }
    Inflate(const Inflate&) = delete;
    Inflate& operator=(const Inflate&) = delete;

    // Exactly length bytes of the inflated data; false when the stream fails or ends before.
    bool into(uchar* out, size_t length) {
        if (!open_ || ended_) {
            return false;
        }
        z_.next_out = out;
        z_.avail_out = uInt(length);
        while (z_.avail_out > 0) {
            const Step step = inflateOnce();
            if (step == Step::Fails) {
                return false;
            }
            if (step == Step::Ends) {
                if (z_.avail_out != 0) {
                    return false;
                }
                adler_ = adler32After(adler_, out, length);
                return checkValueRight();
            }
        }
        adler_ = adler32After(adler_, out, length);
        return true;
    }

    // Whether the stream ends right after the picture, its check value right.
    bool endsHere() {
        if (!open_) {
            return false;
        }
        while (!ended_) {
            uchar spare = 0;
            z_.next_out = &spare;
            z_.avail_out = 1;
            const Step step = inflateOnce();
            if (z_.avail_out == 0 || step == Step::Fails) {
                return false; // more data than the picture holds, or damage
            }
            if (step == Step::Ends) {
                return checkValueRight();
            }
        }
        return true;
    }

private:
    enum class Step { GoesOn, Ends, Fails };

    // One call of inflate, with more data given to it when it has used what it had.
    Step inflateOnce() {
        const int result = inflate(&z_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            return Step::Ends;
        }
        if (result == Z_BUF_ERROR && z_.avail_in == 0) {
            return feed() ? Step::GoesOn : Step::Fails;
        }
        return result == Z_OK ? Step::GoesOn : Step::Fails;
    }

    // The stream's last four bytes may come in an earlier piece than the stream's end: the
    // last four given before the current piece are kept.
    bool feed() {
        const size_t kept = std::min<size_t>(pieceSize_, 4);
        if (kept > 0) { // none before the first piece
            std::memmove(last_, last_ + kept, 4 - kept);
            std::memcpy(last_ + 4 - kept, piece_ + pieceSize_ - kept, kept);
        }
        if (!chunks_.feed(z_)) {
            return false;
        }
        piece_ = z_.next_in;
        pieceSize_ = z_.avail_in;
        return true;
    }

    // At the stream's end: its check value, the four bytes before where zlib stopped.
    bool checkValueRight() const {
        const size_t used = size_t(z_.next_in - piece_);
        uchar end[8];
        std::memcpy(end, last_, 4);
        const size_t fromPiece = std::min<size_t>(used, 4);
        std::memcpy(end + 4, piece_ + used - fromPiece, fromPiece);
        const uchar* stored = end + fromPiece;
        return ((quint32(stored[0]) << 24) | (quint32(stored[1]) << 16) |
                (quint32(stored[2]) << 8) | stored[3]) == adler_;
    }

    DataChunks& chunks_;
    z_stream z_{};
    bool open_;
    bool ended_ = false;
    uint32_t adler_ = 1;
    const Bytef* piece_ = nullptr;
    size_t pieceSize_ = 0;
    uchar last_[4] = {};
};

} // namespace

PlainPngRows decodePlainPngRows(PictureFile& file, std::vector<char>& buffer, size_t at, size_t end,
                                qint64 dataAt, quint32 length, const PlainPngPicture& picture,
                                DecodeWatch& watch, bool checksumsBeside) {
    const PlainPngRows givenUp{PlainPngRows::End::GivenUp, 0, false, std::nullopt};
    if (length > kLongestChunk) {
        return givenUp;
    }
    std::optional<PngDataChecksums> beside;
    if (checksumsBeside) {
        beside.emplace(file, dataAt - 8);
    }
    DataChunks chunks(file, buffer, at, end, dataAt, length, beside ? &*beside : nullptr);
    Inflate inflate(chunks);
    const size_t rowBytes = size_t(picture.width) * size_t(picture.bytesPerPixel);
    // Above the first row the format sees a row of zeros.
    const std::vector<uchar> zeros(rowBytes, 0);
    int told = 0;
    bool begun = false;
    for (int y = 0; y < picture.height; ++y) {
        uchar filter = 0;
        uchar* const row = picture.pixels + qsizetype(y) * picture.stride;
        if (!inflate.into(&filter, 1) || filter > 4 || !inflate.into(row, rowBytes)) {
            return {PlainPngRows::End::GivenUp, told, begun, std::nullopt};
        }
        unfilterPngRow(filter, row, y == 0 ? zeros.data() : row - picture.stride, rowBytes,
                       picture.bytesPerPixel);
        if (y == 0) {
            watch.begin(picture.image, true);
            begun = true;
        }
        // As libspng's decode tells it: every 16 rows, and the last row only once it is whole.
        const int rows = y + 1;
        if (rows < picture.height && (rows & 15) == 0) {
            const int permille = int(std::min<qint64>(999, qint64(rows) * 1000 / picture.height));
            if (auto ended = watch.written(rows, permille)) {
                return {PlainPngRows::End::Ended, told, begun, std::move(ended)};
            }
            told = rows;
        }
    }
    if (!inflate.endsHere() || !chunks.finishChunk()) {
        return {PlainPngRows::End::GivenUp, told, begun, std::nullopt};
    }
    if (auto ended = watch.written(picture.height, 999)) {
        return {PlainPngRows::End::Ended, told, begun, std::move(ended)};
    }
    return {PlainPngRows::End::Whole, picture.height, true, std::nullopt};
}

} // namespace quillmark
