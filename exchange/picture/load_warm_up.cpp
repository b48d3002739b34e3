// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "load_warm_up.h"

#include "picture_import.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <sys/mman.h>
#include <unistd.h>

namespace quillmark {
namespace {

// A file that lives in memory only, opened by its name under /proc as any picture file is.
void loadFromMemory(const QByteArray& bytes) {
    const int descriptor = ::memfd_create("quillmark-warm-up", MFD_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    if (::write(descriptor, bytes.constData(), size_t(bytes.size())) == bytes.size()) {
        static_cast<void>(loadPicture(QStringLiteral("/proc/self/fd/%1").arg(descriptor)));
    }
    ::close(descriptor);
}

} // namespace

void warmUpPictureLoad() {
    QImage picture(64, 64, QImage::Format_RGB888);
    picture.fill(Qt::white);
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (picture.save(&buffer, format)) {
            loadFromMemory(bytes);
        }
    }
}

} // namespace quillmark
