// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A picture file's bytes as a walk over its structure reads them.

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

namespace quillmark {

class PictureFile;

// The file's bytes by blocks of the size given, each read as the walk reaches it, apart from the
// file's position. A byte that cannot be read (past the end, or the file changed) reads as 0 and
// marks the walk failed.
class FileBytes {
public:
    FileBytes(const PictureFile& file, qint64 blockSize);

    const qint64 size;
    bool failed() const { return failed_; }

    uchar at(qint64 i) { return hold(i) ? uchar(block_[size_t(i - start_)]) : 0; }
    quint32 le16(qint64 i) { return at(i) | (quint32(at(i + 1)) << 8); }
    quint32 le32(qint64 i) { return le16(i) | (le16(i + 2) << 16); }
    quint32 be32(qint64 i) {
        return (quint32(at(i)) << 24) | (quint32(at(i + 1)) << 16) | (quint32(at(i + 2)) << 8) |
               at(i + 3);
    }

    // The offset of the first 0xFF at or after from; size when there is none.
    qint64 findFF(qint64 from);

    // Up to length bytes from i on, as many as one block holds from there; empty once the walk
    // has failed. A stretch longer than a block is read by asking again after it.
    QByteArrayView from(qint64 i, qint64 length);

private:
    bool hold(qint64 i);

    const PictureFile& file_;
    std::vector<char> block_;
    qint64 start_ = 0;
    qint64 length_ = 0;
    bool failed_ = false;
};

} // namespace quillmark
