// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "jpeg_decoder.h"

#include "picture_completeness.h"

#include <turbojpeg.h>

#include <memory>

namespace quillmark {
namespace {

struct HandleFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

QString reasonOf(tjhandle handle) {
    return QString::fromLocal8Bit(tjGetErrorStr2(handle));
}

} // namespace

Decoded decodeJpeg(const uchar* data, qint64 size, PictureLoadProgress& progress) {
    const std::unique_ptr<void, HandleFree> decoder(tjInitDecompress());
    if (!decoder) {
        return DecodeFailure{DecodeFault::Unreadable,
                             QString::fromLocal8Bit(tjGetErrorStr2(nullptr))};
    }
    tjhandle handle = decoder.get();
    auto* const bytes = const_cast<uchar*>(data); // TurboJPEG 2 takes no const, reads only
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    // A warning here, such as stray bytes between markers, still gives the header.
    if (tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourSpace) != 0 &&
        (tjGetErrorCode(handle) != TJERR_WARNING || width <= 0 || height <= 0)) {
        return DecodeFailure{DecodeFault::Unreadable, reasonOf(handle)};
    }
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) {
        return LeftToQtReader{};
    }
    const bool grey = colourSpace == TJCS_GRAY;
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QSize pictureSize(width, height);
    const int bits = grey ? 8 : 24;
    if (auto refused = beyondAllocationLimit(pictureSize, bits)) {
        return std::move(*refused);
    }
    if (progress.stop) {
        return DecodeFailure{DecodeFault::Stopped};
    }
    QImage image = allocatePicture(pictureSize, format);
    if (image.isNull()) {
        return tooLargeToHold(pictureSize, bits);
    }
    if (tjDecompress2(handle, bytes, static_cast<unsigned long>(size), image.bits(), width,
                      static_cast<int>(image.bytesPerLine()), height, grey ? TJPF_GRAY : TJPF_RGB,
                      0) != 0) {
        const QString reason = reasonOf(handle);
        if (tjGetErrorCode(handle) != TJERR_WARNING) {
            return DecodeFailure{DecodeFault::Unreadable, reason};
        }
        // The decoder pads a picture whose data stops early and says so in a warning ("end
        // of JPEG file" or "end of data segment"). It keeps only its first warning, so after
        // another one, such as the stray bytes between markers that some cameras write, the
        // file's structure is walked to tell.
        if (reason.contains(QLatin1String("premature end"), Qt::CaseInsensitive) ||
            !jpegBytesComplete(data, size)) {
            return DecodeFailure{DecodeFault::EndsEarly, reason};
        }
    }
    return image;
}

} // namespace quillmark
