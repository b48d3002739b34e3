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

// Where fresh pages come slowly (half a gigabyte a second was seen on a shared virtual
// machine) one thread clears them more slowly than the decoder writes a large picture: two
// share the work. The clearing costs the same in all; it is only spread.
int workersFor(qint64 length) {
    return length >= (qint64(64) << 20) ? 2 : 1;
}

} // namespace

MemoryAhead::MemoryAhead(uchar* start, qint64 length) : start_(start), length_(length) {
    const int workers = workersFor(length);
    for (int first = 0; first < workers; ++first) {
        threads_.emplace_back([this, first, workers] { run(first, workers); });
    }
}

MemoryAhead::~MemoryAhead() {
    stop_ = true;
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

// Every large page from the first, every so many of them, as long as the decoder has not
// written it yet.
void MemoryAhead::run(int first, int every) {
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const auto base = reinterpret_cast<quintptr>(start_);
    // madvise takes ranges that start on a page.
    const qint64 origin = qint64((base + page - 1) / page * page - base);
    for (qint64 step = first;; step += every) {
        if (stop_.load(std::memory_order_relaxed)) {
            break;
        }
        const qint64 at = origin + step * kStep;
        if (at >= length_) {
            break;
        }
        // Behind the decoder the pages are in already.
        if (at + kStep <= written_.load(std::memory_order_relaxed)) {
            continue;
        }
        const qint64 size = std::min(kStep, length_ - at);
        if (::madvise(start_ + at, size_t(size), MADV_POPULATE_WRITE) != 0) {
            break;
        }
    }
}

} // namespace quillmark
