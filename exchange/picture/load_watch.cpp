// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "load_watch.h"

#include "memory_ahead.h"
#include "picture_completeness.h"
#include "picture_file.h"

namespace quillmark {
namespace {

// Below this the fresh pages cost less than a thread to clear them.
constexpr qsizetype kMemoryAheadFrom = qsizetype(16) << 20;

} // namespace

LoadWatch::LoadWatch(PictureLoadProgress& progress, const PictureFile& file, QByteArray format,
                     bool firstRowsAllowed)
    : progress_(progress), file_(file), format_(std::move(format)),
      firstRowsAllowed_(firstRowsAllowed) {}

LoadWatch::~LoadWatch() {
    if (complete_.valid()) {
        complete_.wait();
    }
}

void LoadWatch::begin(const QImage& picture, bool topDown) {
    picture_ = &picture;
    bytesPerLine_ = picture.bytesPerLine();
    handsOver_ = firstRowsAllowed_ && topDown && progress_.firstPart && progress_.firstRows > 0 &&
                 picture.height() > progress_.firstRows;
    // The walk reads the whole file, from the disk when it was not read lately: only a file
    // that does not end at its format's end is walked, beside the decode.
    if (handsOver_ && !pictureFileEndsAtItsEnd(file_, format_)) {
        complete_ = std::async(std::launch::async,
                               [this] { return pictureFileIsComplete(file_, format_); });
    }
    // Last: while its threads make pages ready they hold the memory map, which the walk's
    // thread needs to start.
    if (picture.sizeInBytes() >= kMemoryAheadFrom) {
        // The decoder took its pointer already, so a const look gives the same memory.
        memory_ = std::make_unique<MemoryAhead>(const_cast<uchar*>(picture.constBits()),
                                                picture.sizeInBytes());
    }
}

std::optional<DecodeFailure> LoadWatch::written(int rows, int permille) {
    if (memory_) {
        memory_->writtenUpTo(qint64(rows) * bytesPerLine_);
    }
    progress_.permille = permille;
    if (progress_.stop) {
        return DecodeFailure{DecodeFault::Stopped};
    }
    if (firstPartOut_) {
        rowsIn_ = rows;
        progress_.rowsIn.store(rows, std::memory_order_release);
        return std::nullopt;
    }
    if (handsOver_ && rows >= progress_.firstRows) {
        rowsIn_ = rows;
        return handOverFirstRows();
    }
    return std::nullopt;
}

std::optional<DecodeFailure> LoadWatch::handOverFirstRows() {
    const bool complete = !complete_.valid() || complete_.get();
    if (file_.changed()) {
        return DecodeFailure{DecodeFault::Changed};
    }
    if (!complete) {
        return DecodeFailure{DecodeFault::EndsEarly};
    }
    progress_.rowsIn.store(rowsIn_, std::memory_order_release);
    firstPartOut_ = true;
    progress_.firstPart(*picture_);
    return std::nullopt;
}

} // namespace quillmark
