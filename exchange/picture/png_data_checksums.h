// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The checksums of a PNG's data chunks computed on a thread beside the decode of its rows.

#include <QtGlobal>

#include <atomic>
#include <limits>
#include <thread>

namespace quillmark {

class PictureFile;

// Walks the data chunks from one on, over reads of the file of its own, and compares each
// one's checksum, so that the decoder's thread is left the inflate and the filters (a chunk's
// checksum costs about as much as inflating its data when it is stored). Ends at the first
// chunk that is not a data chunk, a wrong checksum or a failed read. Stopped and joined when it
// goes.
class PngDataChecksums {
public:
    // from: where the first data chunk starts (its length).
    PngDataChecksums(const PictureFile& file, qint64 from);
    ~PngDataChecksums();
    PngDataChecksums(const PngDataChecksums&) = delete;
    PngDataChecksums& operator=(const PngDataChecksums&) = delete;

    // Waits until the data chunk whose checksum ends at end is judged: whether it is a data
    // chunk whose checksum was read and is right.
    [[nodiscard]] bool rightUpTo(qint64 end);

private:
    static constexpr qint64 kEnded = std::numeric_limits<qint64>::max();

    void run(qint64 from);

    const PictureFile& file_;
    std::atomic<bool> stop_{false};
    // The data chunks up to here are right; kEnded once the walk has ended, with rightTo_ set.
    std::atomic<qint64> judgedTo_{0};
    std::atomic<qint64> rightTo_{0};
    std::thread thread_;
};

} // namespace quillmark
