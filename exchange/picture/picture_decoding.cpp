// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_decoding.h"

#include <sys/mman.h>

#include <algorithm>
#include <limits>

namespace quillmark {

// Weighs what a decoded picture takes in memory and supplies that memory. The byte count
// saturates, so an absurd size still compares as too large; the held format gives the depth to
// count with. Large pictures get their own mapping, freed through the image's cleanup call, and
// small ones are left to QImage.
qint64 decodedBytes(QSize size, int bitsPerPixel) {
    const qint64 pixels = qint64(size.width()) * size.height(); // each side below 2^31
    // Depths under 8 count as a whole byte, which also keeps the divisor below from being zero.
    const qint64 bytesPerPixel = std::max(bitsPerPixel, 8) / 8;
    // Dividing first keeps the test itself from overflowing: at 4 bytes a pixel, anything above
    // 2^61 - 1 pixels saturates.
    if (pixels > std::numeric_limits<qint64>::max() / bytesPerPixel) {
        return std::numeric_limits<qint64>::max();
    }
    return pixels * bytesPerPixel;
}

DecodeFailure tooLargeToHold(QSize size, int bitsPerPixel) {
    return DecodeFailure{DecodeFault::TooLarge, {}, size, decodedBytes(size, bitsPerPixel)};
}

std::optional<DecodeFailure> beyondAllocationLimit(QSize size, int bitsPerPixel) {
    if (decodedBytes(size, bitsPerPixel) > qint64(kPictureAllocationLimitMB) * 1024 * 1024) {
        return tooLargeToHold(size, bitsPerPixel);
    }
    return std::nullopt;
}

QImage::Format heldFormat(QImage::Format decoded) {
    switch (decoded) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
        return decoded;
    case QImage::Format_Grayscale16:
        return QImage::Format_Grayscale8; // the screen shows no more than 8 bits of grey
    case QImage::Format_Invalid:
        return QImage::Format_RGB888;
    default:
        // RGB32 ignores its fourth byte, so it drops from 32 bits to 24; ARGB32 stays as it is.
        return QImage::toPixelFormat(decoded).alphaUsage() == QPixelFormat::UsesAlpha
                   ? decoded
                   : QImage::Format_RGB888;
    }
}

int heldBitsPerPixel(QImage::Format decoded) {
    return QImage::toPixelFormat(heldFormat(decoded)).bitsPerPixel();
}

namespace {

constexpr qsizetype kLargePage = qsizetype(2) << 20;

struct Mapping {
    void* start;
    size_t length;
};

// QImage calls this once the last copy sharing the pixels is gone.
void unmapPicture(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

QImage allocatePicture(QSize size, QImage::Format format) {
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    const qint64 rowBytes = (qint64(size.width()) * bits + 31) / 32 * 4;
    const qint64 bytes = rowBytes * size.height();
    // Small pictures gain nothing from large pages.
    if (size.isEmpty() || bytes < 8 * kLargePage) {
        return QImage(size, format);
    }
    // Rounded up to whole large pages: 17 MiB maps 18.
    const size_t length = size_t((bytes + kLargePage - 1) / kLargePage * kLargePage);
    void* start =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return {};
    }
    ::madvise(start, length, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(start), size.width(), size.height(), rowBytes, format,
                  unmapPicture, new Mapping{start, length});
}

} // namespace quillmark
