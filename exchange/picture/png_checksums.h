// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A PNG's checksums verified on a thread beside its decode.

#include <QtGlobal>

#include <atomic>
#include <limits>
#include <thread>

namespace quillmark {

class PictureFile;

// Checks from the file itself what libspng checks as it decodes, so that its thread need not:
// the checksum of every critical chunk, and the check value of the compressed picture data,
// which zlib compares as it inflates that data into a scratch buffer thrown away. The data is
// inflated in the pieces libspng reads and no further than the picture needs, so that the
// check value is compared exactly where libspng's own inflate would have compared it. The
// decoder asks before it reads a chunk's checksum, and at the end of the data; a check that
// fails then fails the decode where libspng's own check would have. Stopped and joined when it
// goes.
class PngChecksums {
public:
    explicit PngChecksums(const PictureFile& file);
    ~PngChecksums();
    PngChecksums(const PngChecksums&) = delete;
    PngChecksums& operator=(const PngChecksums&) = delete;

    enum class Verdict { Match, Mismatch, Unread };
    struct Checked {
        Verdict verdict;
        qint64 clearTo; // bytes before this may be read without asking again
    };
    // Waits until the checksum of every critical chunk that starts before end is compared.
    // Mismatch when one of them is wrong, Unread when the file could not be read up to there.
    [[nodiscard]] Checked checkedBefore(qint64 end);

    // Waits for the end of the check: whether the data's check value was compared and wrong.
    [[nodiscard]] bool checkValueWrong();

private:
    static constexpr qint64 kAll = std::numeric_limits<qint64>::max();

    void run();
    void clear(qint64 to);

    const PictureFile& file_;
    std::atomic<bool> stop_{false};
    // Every critical chunk's checksum that starts before it is compared; kAll once the check
    // has ended, with the fields below set before.
    std::atomic<qint64> checkedTo_{0};
    std::atomic<qint64> mismatchAt_{-1};
    std::atomic<qint64> unreadFrom_{-1};
    std::atomic<bool> checkValueWrong_{false};
    std::thread thread_;
};

} // namespace quillmark
