// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_decoder.h"

#include "picture_file.h"
#include "png_checksums.h"
#include "png_plain_rows.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark {
namespace {

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// libspng asks for a chunk's header, its data and its checksum one read at a time, a few
// kilobytes each: they are served from reads of the file of a quarter megabyte, not from a
// read of the file each (a 12000 x 9000 picture asked for 120 000 of them). With the checks
// beside the decode, a read that reaches a critical chunk's checksum waits for its verdict, as
// libspng compares a checksum when it reads it.
struct Stream {
    PictureFile& file;
    PngChecksums* checks = nullptr;
    std::vector<char> buffer = std::vector<char>(size_t(1) << 18);
    size_t at = 0;
    size_t end = 0;
    qint64 served = 0;  // the file's bytes handed to libspng
    qint64 clearTo = 0; // those before it need no verdict
    PngChecksums::Verdict fault = PngChecksums::Verdict::Match;
};

int readFrom(spng_ctx*, void* user, void* destination, size_t length) {
    auto* stream = static_cast<Stream*>(user);
    auto* into = static_cast<char*>(destination);
    if (stream->checks && stream->served + qint64(length) > stream->clearTo) {
        const PngChecksums::Checked checked =
            stream->checks->checkedBefore(stream->served + qint64(length));
        stream->clearTo = checked.clearTo;
        if (checked.verdict != PngChecksums::Verdict::Match) {
            stream->fault = checked.verdict;
            return SPNG_IO_ERROR;
        }
    }
    stream->served += qint64(length);
    while (length > 0) {
        if (stream->at == stream->end) {
            const qint64 got =
                stream->file.read(stream->buffer.data(), qint64(stream->buffer.size()));
            if (got < 0) {
                return SPNG_IO_ERROR;
            }
            if (got == 0) {
                return SPNG_IO_EOF;
            }
            stream->at = 0;
            stream->end = size_t(got);
        }
        const size_t taken = std::min(length, stream->end - stream->at);
        std::memcpy(into, stream->buffer.data() + stream->at, taken);
        stream->at += taken;
        into += taken;
        length -= taken;
    }
    return 0;
}

DecodeFailure failureOf(int code, const Stream& stream) {
    if (stream.file.changed()) {
        return DecodeFailure{DecodeFault::Changed};
    }
    // Where libspng would have found the checksum wrong as it read it.
    if (code == SPNG_IO_ERROR && stream.fault == PngChecksums::Verdict::Mismatch) {
        code = SPNG_ECHUNK_CRC;
    }
    // The data ran out, or a chunk claims more bytes than the file has left.
    const bool endsEarly = code == SPNG_IO_EOF || code == SPNG_EIO || code == SPNG_ECHUNK_STDLEN;
    return DecodeFailure{endsEarly ? DecodeFault::EndsEarly : DecodeFault::Unreadable,
                         QString::fromLocal8Bit(spng_strerror(code))};
}

// Whether the header chunk, where the format puts it, describes a picture whose rows may be
// decoded here: 8 bits a sample, grey or RGB, not interlaced.
bool headerSaysPlain(const PictureFile& file) {
    char header[21];
    if (file.readAt(12, header, sizeof header) != qint64(sizeof header) ||
        std::memcmp(header, "IHDR", 4) != 0) {
        return false;
    }
    const auto depth = uchar(header[12]), colourType = uchar(header[13]);
    const auto interlace = uchar(header[16]);
    return depth == 8 &&
           (colourType == SPNG_COLOR_TYPE_GRAYSCALE || colourType == SPNG_COLOR_TYPE_TRUECOLOR) &&
           interlace == 0;
}

// A decode through libspng that takes over from the rows decoded here: the picture is already
// taken and told to the watch, and its rows above told were handed out as they are.
struct TakenOver {
    QImage image;
    uchar* pixels;
    int told;
    bool begun; // the watch was told of the picture
};

Decoded decodeWith(PictureFile& file, DecodeWatch& watch, PngChecks checks, PngRows rowsBy,
                   const TakenOver* takenOver) {
    // Started first, so that it is ahead of the decoder from the first chunk on. Not for a
    // file whose header says its rows are decoded here, which make their own checks; should it
    // carry a transparency after all, libspng checks its chunks itself.
    std::optional<PngChecksums> beside;
    if (checks == PngChecks::BesideTheDecoder &&
        !(rowsBy == PngRows::OwnWherePlain && !takenOver && headerSaysPlain(file))) {
        beside.emplace(file);
    }
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
    if (!context) {
        return DecodeFailure{DecodeFault::Unreadable, QStringLiteral("out of memory")};
    }
    spng_ctx* ctx = context.get();
    if (beside) {
        // Critical chunks' checksums, and with them the data's check value, are left to the
        // checks beside; ancillary chunks are still discarded when theirs is wrong.
        spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_DISCARD);
    }
    if (!file.seek(0)) {
        return DecodeFailure{DecodeFault::Unreadable, file.errorString()};
    }
    Stream stream{file, beside ? &*beside : nullptr};
    if (const int code = spng_set_png_stream(ctx, readFrom, &stream)) {
        return failureOf(code, stream);
    }
    spng_ihdr header{};
    if (const int code = spng_get_ihdr(ctx, &header)) {
        return failureOf(code, stream);
    }
    spng_trns transparency{};
    // Reads and judges every chunk before the picture data, and stops after the first data
    // chunk's header. A fault found on the way is the file's: libspng would only say later
    // that it cannot go on, which tells the user nothing.
    const int transparencyCode = spng_get_trns(ctx, &transparency);
    if (transparencyCode != 0 && transparencyCode != SPNG_ECHUNKAVAIL) {
        return failureOf(transparencyCode, stream);
    }
    const bool hasTransparency = transparencyCode == 0;
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTransparency;
    const bool grey = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !alpha;
    if (grey && header.bit_depth > 8) {
        return LeftToQtReader{};
    }
    const int spngFormat = alpha ? SPNG_FMT_RGBA8 : grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
    const QImage::Format format = alpha  ? QImage::Format_RGBA8888
                                  : grey ? QImage::Format_Grayscale8
                                         : QImage::Format_RGB888;
    const int bits = alpha ? 32 : grey ? 8 : 24;
    const QSize pictureSize(int(std::min<quint32>(header.width, INT32_MAX)),
                            int(std::min<quint32>(header.height, INT32_MAX)));
    if (auto refused = beyondAllocationLimit(pictureSize, bits)) {
        return std::move(*refused);
    }
    if (takenOver &&
        (takenOver->image.size() != pictureSize || takenOver->image.format() != format)) {
        return DecodeFailure{DecodeFault::Changed}; // not the file the rows came from
    }
    if (!takenOver) {
        if (auto stopped = watch.written(0, 0)) {
            return std::move(*stopped);
        }
    }
    QImage image = takenOver ? takenOver->image : allocatePicture(pictureSize, format);
    if (image.isNull()) {
        return tooLargeToHold(pictureSize, bits);
    }
    // Taken before the load may share the image: from here on it is written through these.
    uchar* const pixels = takenOver ? takenOver->pixels : image.bits();
    const qsizetype stride = image.bytesPerLine();
    const bool plain = transparencyCode == SPNG_ECHUNKAVAIL && header.interlace_method == 0 &&
                       header.bit_depth == 8 &&
                       (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE ||
                        header.color_type == SPNG_COLOR_TYPE_TRUECOLOR);
    if (plain && rowsBy == PngRows::OwnWherePlain && !takenOver && stream.served >= 8) {
        // The data chunk's length, read by libspng with its type just before.
        char length[4];
        if (file.readAt(stream.served - 8, length, 4) == 4) {
            beside.reset(); // the rows decoded here make their own checks
            const PlainPngPicture picture{
                image, pixels, stride, pictureSize.width(), pictureSize.height(), grey ? 1 : 3};
            const PlainPngRows rows = decodePlainPngRows(
                file, stream.buffer, stream.at, stream.end, stream.served,
                (quint32(uchar(length[0])) << 24) | (quint32(uchar(length[1])) << 16) |
                    (quint32(uchar(length[2])) << 8) | uchar(length[3]),
                picture, watch, file.size() >= kPngDataChecksumsBesideFrom);
            switch (rows.end) {
            case PlainPngRows::End::Whole:
                return image;
            case PlainPngRows::End::Ended:
                return std::move(*rows.failure);
            case PlainPngRows::End::GivenUp:
                break;
            }
            // libspng decodes the file again from its start, and fails it, or not, as it would
            // have from the first; the rows the watch has are not written again.
            const TakenOver over{image, pixels, rows.rowsTold, rows.begun};
            image = QImage();
            return decodeWith(file, watch, checks, PngRows::Libspng, &over);
        }
    }
    // Told once the decoder has taken its own memory, as for JPEG.
    const int flags = SPNG_DECODE_PROGRESSIVE | (hasTransparency ? SPNG_DECODE_TRNS : 0);
    if (const int code = spng_decode_image(ctx, nullptr, 0, spngFormat, flags)) {
        return failureOf(code, stream);
    }
    // Told once only, also when the rows decoded here gave up before the first was in.
    if (!takenOver || !takenOver->begun) {
        watch.begin(image, header.interlace_method == 0);
    }
    const size_t rowBytes = size_t(pictureSize.width()) * size_t(bits / 8);
    // Rows already handed out are decoded again aside, as the decoder needs them in turn.
    const int told = takenOver ? takenOver->told : 0;
    std::vector<uchar> aside(told > 0 ? rowBytes : 0);
    // Interlaced pictures come in seven passes over 15/8 of the rows in all.
    const qint64 rowsInAll = header.interlace_method ? qint64(pictureSize.height()) * 15 / 8
                                                     : qint64(pictureSize.height());
    qint64 rowsDone = 0;
    for (;;) {
        spng_row_info row{};
        int code = spng_get_row_info(ctx, &row);
        if (code == 0) {
            uchar* const into =
                int(row.row_num) < told ? aside.data() : pixels + qsizetype(row.row_num) * stride;
            code = spng_decode_row(ctx, into, rowBytes);
        }
        // Without its own check libspng takes a stream that ends early with a wrong check value
        // for one that is short; with it, the check failed first.
        if (beside && code == SPNG_EIDAT_TOO_SHORT && beside->checkValueWrong()) {
            code = SPNG_EIDAT_STREAM;
        }
        if (code == SPNG_EOI && beside && beside->checkValueWrong()) {
            code = SPNG_EIDAT_STREAM; // libspng's inflate compared it on the last row
        }
        if (code == SPNG_EOI) {
            if (auto ended =
                    watch.written(header.interlace_method ? 0 : pictureSize.height(), 999)) {
                return std::move(*ended);
            }
            break;
        }
        if (code != 0) {
            return failureOf(code, stream);
        }
        if ((++rowsDone & 15) == 0) {
            // Never fewer rows than the watch has been told of already, nor less of the picture.
            const int rowsFromTop = header.interlace_method ? 0 : std::max(int(rowsDone), told);
            const int permille =
                int(std::min<qint64>(999, std::max<qint64>(rowsDone, told) * 1000 / rowsInAll));
            if (auto ended = watch.written(rowsFromTop, permille)) {
                return std::move(*ended);
            }
        }
    }
    return image;
}

} // namespace

Decoded decodePng(PictureFile& file, DecodeWatch& watch) {
    return decodePng(file, watch,
                     file.size() >= kPngChecksBesideFrom ? PngChecks::BesideTheDecoder
                                                         : PngChecks::InTheDecoder);
}

Decoded decodePng(PictureFile& file, DecodeWatch& watch, PngChecks checks, PngRows rowsBy) {
    return decodeWith(file, watch, checks, rowsBy, nullptr);
}

} // namespace quillmark
