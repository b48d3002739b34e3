// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "file_bytes.h"

#include "picture_file.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

// One block of the file is held at a time: hold brings the wanted offset into it, and the search
// and the views then index it relative to start_.
FileBytes::FileBytes(const PictureFile& file, qint64 blockSize)
    : size(file.size()), file_(file), block_(size_t(blockSize)) {}

qint64 FileBytes::findFF(qint64 from) {
    while (from < size && hold(from)) {
        const char* begin = block_.data() + (from - start_);
        const void* ff = std::memchr(begin, 0xFF, size_t(start_ + length_ - from));
        if (ff != nullptr) {
            return from + (static_cast<const char*>(ff) - begin);
        }
        // A short read only makes this step smaller.
        from = start_ + length_;
    }
    return size;
}

QByteArrayView FileBytes::from(qint64 i, qint64 length) {
    if (length <= 0 || !hold(i)) {
        return {};
    }
    // The view points into block_, so the next read of another block overwrites its bytes.
    return QByteArrayView(block_.data() + (i - start_), std::min(length, start_ + length_ - i));
}

bool FileBytes::hold(qint64 i) {
    if (i >= start_ && i < start_ + length_) {
        return true;
    }
    if (failed_ || i < 0 || i >= size) {
        failed_ = true;
        return false;
    }
    const qint64 got = file_.readAt(i, block_.data(), qint64(block_.size()));
    if (got <= 0) {
        failed_ = true;
        return false;
    }
    // Blocks start at the offset asked for, unaligned: with 100 to 199 held, asking for 99 reads
    // again from 99.
    start_ = i;
    length_ = got;
    return true;
}

} // namespace quillmark
