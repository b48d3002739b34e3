// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "png_data_checksums.h"

#include "picture_file.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace quillmark {
namespace {

quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

} // namespace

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
    return end <= rightTo_.load(std::memory_order_relaxed);
}

void PngDataChecksums::run(qint64 from) {
    std::vector<char> block(size_t(1) << 18);
    qint64 at = from;
    for (;;) {
        char head[8];
        if (stop_ || file_.readAt(at, head, 8) != 8 || be32(head + 4) != 0x49444154 ||
            be32(head) > 0x7FFFFFFF) {
            break;
        }
        const qint64 length = be32(head);
        uLong crc = crc32_z(0, reinterpret_cast<const Bytef*>(head + 4), 4);
        bool read = true;
        for (qint64 done = 0; read && done < length;) {
            const qint64 want = std::min<qint64>(length - done, qint64(block.size()));
            read = !stop_ && file_.readAt(at + 8 + done, block.data(), want) == want;
            if (read) {
                crc = crc32_z(crc, reinterpret_cast<const Bytef*>(block.data()), size_t(want));
                done += want;
            }
        }
        char stored[4];
        if (!read || file_.readAt(at + 8 + length, stored, 4) != 4 || be32(stored) != crc) {
            break;
        }
        at += 12 + length;
        rightTo_.store(at, std::memory_order_relaxed);
        judgedTo_.store(at, std::memory_order_release);
        judgedTo_.notify_all();
    }
    judgedTo_.store(kEnded, std::memory_order_release);
    judgedTo_.notify_all();
}

} // namespace quillmark
