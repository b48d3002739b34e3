// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "memory_ahead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace quillmark {
namespace {

// Large pages where the system gives them: one request clears one.
constexpr qint64 kStep = qint64(2) << 20;

} // namespace

MemoryAhead::MemoryAhead(uchar* start, qint64 length) : start_(start), length_(length) {
    thread_ = std::thread([this] { run(); });
}

MemoryAhead::~MemoryAhead() {
    stop_ = true;
    thread_.join();
}

void MemoryAhead::run() {
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<quintptr>(start_);
    // madvise takes ranges that start on a page.
    qint64 at = qint64((base + page - 1) / page * page - base);
    while (at < length_ && !stop_.load(std::memory_order_relaxed)) {
        // Behind the decoder the pages are in already; catching up is all that is left.
        at = std::max(at, written_.load(std::memory_order_relaxed) / page * page);
        const qint64 step = std::min(kStep, length_ - at);
        if (step <= 0) {
            break;
        }
        if (::madvise(start_ + at, size_t(step), MADV_POPULATE_WRITE) != 0) {
            // A kernel older than 5.14 does not know the request: the decoder clears its
            // pages itself, as it would without this thread.
            break;
        }
        at += step;
    }
}

} // namespace quillmark
