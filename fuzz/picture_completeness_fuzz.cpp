// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The completeness check of JPEG, PNG, GIF and BMP files on any bytes: no read outside the
// file, no undefined arithmetic, the file's position untouched, and a complete file stays
// complete when bytes follow it.

#include "fuzz_check.h"
#include "picture_completeness.h"
#include "picture_file.h"
#include "scratch_picture.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>

#include <vector>

using quillmark::fuzz::check;

namespace {

bool complete(const std::uint8_t* data, std::size_t size, const QByteArray& format) {
    static quillmark::fuzz::ScratchPicture scratch;
    const QString path = scratch.write(data, size);
    check(!path.isEmpty(), "the input is written to its file");
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    check(descriptor >= 0, "the input file opens");
    quillmark::PictureFile file(descriptor);
    const bool result = quillmark::pictureFileIsComplete(file, format);
    check(file.pos() == 0, "the check leaves the file's position for the decoder");
    return result;
}

} // namespace

// The first byte picks the format, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const QByteArray kFormats[] = {"jpeg", "gif", "bmp", "png"};
    const QByteArray& format = kFormats[data[0] % 4];
    if (complete(data + 1, size - 1, format)) {
        std::vector<std::uint8_t> longer(data + 1, data + size);
        longer.resize(longer.size() + 64, 0);
        check(complete(longer.data(), longer.size(), format),
              "bytes after a complete picture leave it complete");
    }
    return 0;
}
