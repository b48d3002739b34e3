// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quillmark {
namespace {

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

PictureFile::PictureFile(int descriptor) : descriptor_(descriptor) {
    if (::fstat(descriptor_, &opened_) == 0) {
        size_ = opened_.st_size;
    }
    // Unbuffered: each read of the decoders is one read of the file at the device's position,
    // and nothing read before a change can be handed out after it.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

PictureFile::~PictureFile() {
    ::close(descriptor_);
}

bool PictureFile::stillAsOpened() const {
    if (changed_) {
        return false;
    }
    struct stat now {};
    if (::fstat(descriptor_, &now) != 0 || now.st_size != opened_.st_size ||
        !sameTime(now.st_mtim, opened_.st_mtim) || !sameTime(now.st_ctim, opened_.st_ctim)) {
        changed_ = true;
        return false;
    }
    return true;
}

qint64 PictureFile::readAt(qint64 offset, char* into, qint64 length) const {
    if (!stillAsOpened()) {
        return -1;
    }
    length = std::min(length, size_ - offset);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(descriptor_, into + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            // Shorter than it was: cut between the look at its state and the read.
            changed_ = true;
            return -1;
        }
        done += got;
    }
    return done;
}

qint64 PictureFile::readData(char* data, qint64 maxSize) {
    const qint64 got = readAt(pos(), data, maxSize);
    if (got < 0) {
        setErrorString(changed_ ? tr("the file changed while it was read")
                                : QString::fromLocal8Bit(std::strerror(errno)));
    }
    return got;
}

} // namespace quillmark
