// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The picture file as its load reads it: by reads of its own, never mapped, so that a file
// rewritten or cut short under the load gives an error to report rather than a signal.

#include <QIODevice>

#include <atomic>
#include <sys/stat.h>

namespace quillmark {

// A regular file opened for reading, read through its descriptor, which it closes. Every read
// first compares the file with the state it had at the opening (size, modification and change
// times): once the file has changed, the read and every one after it fail and changed() says
// why. A file replaced under its name by another keeps being read as it was, since its
// descriptor still holds the one that was opened.
class PictureFile : public QIODevice {
    Q_OBJECT
public:
    // Takes the descriptor, open for reading, of a regular file.
    explicit PictureFile(int descriptor);
    ~PictureFile() override;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // The size it had when it was opened.
    qint64 size() const override { return size_; }
    bool isSequential() const override { return false; }

    // Reads up to length bytes at offset, apart from the device's position, and may be called
    // from any thread; the number of bytes read, -1 after a failure.
    qint64 readAt(qint64 offset, char* into, qint64 length) const;

    // Whether a read found the file changed since it was opened.
    bool changed() const { return changed_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool stillAsOpened() const;

    int descriptor_;
    qint64 size_ = 0;
    struct stat opened_ {};
    mutable std::atomic<bool> changed_{false};
};

} // namespace quillmark
