// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The picture's memory made ready ahead of the decoder that writes it.

#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

namespace quillmark {

// The kernel hands out a fresh page of memory cleared, at the first write to it; for a large
// picture that clearing costs as much as the decode. Threads of their own ask for the pages
// ahead of the decoder, from the top of the picture down, so that the clearing runs beside
// the decode instead of inside it. Pages are asked for writable without being written, so
// that the decoder's own writes can never be lost; the memory taken is the picture's alone.
class MemoryAhead {
public:
    // Starts on the bytes given, which the decoder writes from the start to the end.
    MemoryAhead(uchar* start, qint64 length);
    // Stops and waits for the threads.
    ~MemoryAhead();
    MemoryAhead(const MemoryAhead&) = delete;
    MemoryAhead& operator=(const MemoryAhead&) = delete;

    // The decoder has written this many bytes from the start: no page behind them needs it.
    void writtenUpTo(qint64 bytes) { written_.store(bytes, std::memory_order_relaxed); }

private:
    void run(int first, int every);

    uchar* start_;
    qint64 length_;
    std::atomic<qint64> written_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace quillmark
