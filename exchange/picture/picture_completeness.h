// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Whether a picture file holds the whole picture or ends early.

#include <QByteArray>
#include <QFile>

namespace quillmark {

// The JPEG, GIF and BMP decoders pad a file that ends early and report success, so a
// cut-off file is caught here by walking its structure. Formats whose decoders notice the
// end themselves, and files that cannot be mapped, count as complete.
[[nodiscard]] bool pictureFileIsComplete(QFile& file, const QByteArray& format);

// The same over the file's bytes, format as Qt's readers name it ("jpeg", "gif", "bmp").
[[nodiscard]] bool pictureBytesAreComplete(const uchar* data, qint64 size,
                                           const QByteArray& format);

// Whether a JPEG's segments lead to its end-of-image marker. The JPEG decoder notices an
// early end by itself; this serves where its warning does not tell.
[[nodiscard]] bool jpegBytesComplete(const uchar* data, qint64 size);

} // namespace quillmark
