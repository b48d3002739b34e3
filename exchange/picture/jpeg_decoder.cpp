// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "jpeg_decoder.h"

#include "picture_file.h"

#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace quillmark {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the call that set the trap. No object with a destructor lives in the frames it leaves.
struct ErrorTrap : jpeg_error_mgr {
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX] = {};
    bool dataStopsInScan = false; // "premature end of data segment"
};

void errorExit(j_common_ptr info) {
    auto* trap = static_cast<ErrorTrap*>(info->err);
    trap->format_message(info, trap->reason);
    std::longjmp(trap->jump, 1);
}

// Warnings go nowhere; the one that means damage is remembered with its words. Stray bytes
// between markers, which some cameras write, are harmless.
void emitMessage(j_common_ptr info, int level) {
    auto* trap = static_cast<ErrorTrap*>(info->err);
    if (level < 0) {
        ++trap->num_warnings;
        if (trap->msg_code == JWRN_HIT_MARKER && !trap->dataStopsInScan) {
            trap->dataStopsInScan = true;
            trap->format_message(info, trap->reason);
        }
    }
}

// The file read as the decoder needs it. At the file's end, or when a read fails, the decoder
// is given an end-of-image marker and the reason is kept; its rows after that are not used.
struct Source : jpeg_source_mgr {
    PictureFile* file = nullptr;
    std::vector<JOCTET> buffer;
    bool ended = false;
    bool failed = false;
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    auto* source = static_cast<Source*>(info->src);
    const qint64 got = source->ended || source->failed
                           ? 0
                           : source->file->read(reinterpret_cast<char*>(source->buffer.data()),
                                                qint64(source->buffer.size()));
    if (got <= 0) {
        (got < 0 ? source->failed : source->ended) = true;
        static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
        source->next_input_byte = endOfImage;
        source->bytes_in_buffer = 2;
        return TRUE;
    }
    source->next_input_byte = source->buffer.data();
    source->bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    auto* source = static_cast<Source*>(info->src);
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillInput(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

// Everything the decode keeps across the trap: plain values only.
struct Decode {
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    Source source;
};

// Each returns false when the decoder gave up with an error.
bool readHeader(Decode& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool startRows(Decode& d, bool grey) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    // The library's defaults, as the picture has always been decoded: exact DCT and smooth
    // upsampling.
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGB;
    jpeg_start_decompress(&d.info);
    return true;
}

// The rows read, which may be fewer than asked for; -1 after an error.
int readRows(Decode& d, JSAMPARRAY rows, int count) {
    if (setjmp(d.trap.jump) != 0) {
        return -1;
    }
    return int(jpeg_read_scanlines(&d.info, rows, JDIMENSION(count)));
}

bool finish(Decode& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

struct Destroy {
    jpeg_decompress_struct* info;
    ~Destroy() { jpeg_destroy_decompress(info); }
};

} // namespace

Decoded decodeJpeg(PictureFile& file, DecodeWatch& watch) {
    Decode d;
    d.info.err = jpeg_std_error(&d.trap);
    d.trap.error_exit = errorExit;
    d.trap.emit_message = emitMessage;
    d.source.file = &file;
    d.source.buffer.resize(size_t(256) << 10);
    d.source.init_source = initSource;
    d.source.fill_input_buffer = fillInput;
    d.source.skip_input_data = skipInput;
    d.source.resync_to_restart = jpeg_resync_to_restart;
    d.source.term_source = termSource;
    d.source.bytes_in_buffer = 0;
    d.source.next_input_byte = nullptr;
    if (!file.seek(0)) {
        return DecodeFailure{DecodeFault::Unreadable, file.errorString()};
    }
    jpeg_create_decompress(&d.info);
    const Destroy destroy{&d.info};
    d.info.src = &d.source;

    // What stopped the decoder, once it has.
    const auto failure = [&d, &file] {
        if (d.source.failed) {
            return file.changed() ? DecodeFailure{DecodeFault::Changed}
                                  : DecodeFailure{DecodeFault::Unreadable, file.errorString()};
        }
        if (d.source.ended) {
            return DecodeFailure{DecodeFault::EndsEarly};
        }
        return DecodeFailure{DecodeFault::Unreadable, QString::fromLocal8Bit(d.trap.reason)};
    };
    if (!readHeader(d)) {
        return failure();
    }
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK) {
        return LeftToQtReader{};
    }
    const bool grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QSize pictureSize(int(std::min<JDIMENSION>(d.info.image_width, INT32_MAX)),
                            int(std::min<JDIMENSION>(d.info.image_height, INT32_MAX)));
    const int bits = grey ? 8 : 24;
    if (auto refused = beyondAllocationLimit(pictureSize, bits)) {
        return std::move(*refused);
    }
    if (auto stopped = watch.written(0, 0)) {
        return std::move(*stopped);
    }
    QImage image = allocatePicture(pictureSize, format);
    if (image.isNull()) {
        return tooLargeToHold(pictureSize, bits);
    }
    // Taken before the load may share the image: from here on it is written through these.
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The decoder takes its own memory as it starts. Told only after that, the load's helpers,
    // which hold the process's memory map while they make the picture's pages ready, never
    // keep the decoder's allocations (and so its first rows) waiting.
    if (!startRows(d, grey)) {
        return failure();
    }
    watch.begin(image, true);
    const int height = pictureSize.height();
    // Enough rows a call for the decoder to hand out whole groups of its own.
    constexpr int kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    for (int y = 0; y < height;) {
        const int count = std::min(kRowsAtOnce, height - y);
        for (int i = 0; i < count; ++i) {
            rows[i] = pixels + (y + i) * stride;
        }
        const int got = readRows(d, rows, count);
        // None read would mean a source that waits for data, which this one never does.
        if (got <= 0 || d.source.failed || d.source.ended || d.trap.dataStopsInScan) {
            return failure();
        }
        y += got;
        if (auto ended = watch.written(y, int(qint64(y) * 999 / height))) {
            return std::move(*ended);
        }
    }
    // The end-of-image marker must follow the last scan.
    if (!finish(d) || d.source.failed || d.source.ended) {
        return failure();
    }
    return image;
}

} // namespace quillmark
