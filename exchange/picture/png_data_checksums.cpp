// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_data_checksums.h"

#include "file_bytes.h"

#include <zlib.h>

namespace quillmark {

// The thread starts as the last member, once the others that run uses are ready, and publishes how
// far the checksums are right; rightUpTo blocks its caller on that. rightTo_ is stored before
// judgedTo_, whose release and acquire carry it across.
PngDataChecksums::PngDataChecksums(const PictureFile& file, qint64 from)
    : file_(file), thread_([this, from] { run(from); }) {}

PngDataChecksums::~PngDataChecksums() {
    stop_ = true;
    thread_.join();
}

bool PngDataChecksums::rightUpTo(qint64 end) {
    qint64 judged = judgedTo_.load(std::memory_order_acquire);
    while (judged < end) {
        judgedTo_.wait(judged, std::memory_order_acquire);
        judged = judgedTo_.load(std::memory_order_acquire);
    }
    // Once the walk has ended nothing waits any more, and this comparison alone tells a chunk
    // found right from one not reached.
    return end <= rightTo_.load(std::memory_order_relaxed);
}

void PngDataChecksums::run(qint64 from) {
    // Reads of a quarter megabyte, not three reads a chunk: Qt's writer cuts the data into
    // chunks of 8 KB.
    FileBytes bytes(file_, qint64(1) << 18);
    qint64 at = from;
    while (!stop_) {
        const quint32 length = bytes.be32(at);
        if (bytes.be32(at + 4) != 0x49444154 || length > 0x7FFFFFFF || bytes.failed()) {
            break;
        }
        static constexpr Bytef kType[4] = {'I', 'D', 'A', 'T'};
        // The checksum covers the type and the data, not the length.
        uLong crc = crc32_z(0, kType, 4);
        for (qint64 done = 0; done < length && !stop_;) {
            const QByteArrayView part = bytes.from(at + 8 + done, length - done);
            if (part.isEmpty()) {
                break;
            }
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), size_t(part.size()));
            done += part.size();
        }
        if (stop_ || bytes.be32(at + 8 + length) != crc || bytes.failed()) {
            break;
        }
        // Length, type and checksum take 4 bytes each: a chunk at 33 with 8192 data bytes ends at
        // 8237.
        at += 12 + qint64(length);
        rightTo_.store(at, std::memory_order_relaxed);
        judgedTo_.store(at, std::memory_order_release);
        judgedTo_.notify_all();
    }
    // Every way out of the loop comes here, or a caller waiting for a later chunk would never
    // wake.
    judgedTo_.store(kEnded, std::memory_order_release);
    judgedTo_.notify_all();
}

} // namespace quillmark
