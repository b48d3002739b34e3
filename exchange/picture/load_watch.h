// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// How a load follows its decoder: the memory ahead of it, the first rows out before the
// rest, and the request to stop.

#include "picture_decoding.h"

#include <QByteArray>

#include <future>
#include <memory>

namespace quillmark {

class MemoryAhead;
class PictureFile;

// Hands the first rows of a picture over through progress.firstPart when the picture comes
// from the top and is taller than progress.firstRows, and only once the file is known to reach
// its end (by its last bytes, or else by a walk over its structure run beside the decode): a
// file cut off keeps the picture shown before. Tells rowsIn from then on; ends the decode when
// asked to stop.
class LoadWatch : public DecodeWatch {
public:
    // firstRowsAllowed is false when the decoded picture is not the one shown (it is turned
    // upright afterwards).
    LoadWatch(PictureLoadProgress& progress, const PictureFile& file, QByteArray format,
              bool firstRowsAllowed);
    ~LoadWatch() override;
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    void begin(const QImage& picture, bool topDown) override;
    std::optional<DecodeFailure> written(int rows, int permille) override;
    bool firstRowsAwaited() const override { return handsOver_ && !firstPartOut_; }

    // Whether the first rows were handed over, so that a failure now is one of the rest.
    bool firstPartOut() const { return firstPartOut_; }
    int rowsIn() const { return rowsIn_; }

private:
    std::optional<DecodeFailure> handOverFirstRows();

    PictureLoadProgress& progress_;
    const PictureFile& file_;
    QByteArray format_;
    bool firstRowsAllowed_;
    const QImage* picture_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    bool handsOver_ = false;
    bool firstPartOut_ = false;
    int rowsIn_ = 0;
    std::future<bool> complete_;
    std::unique_ptr<MemoryAhead> memory_;
};

} // namespace quillmark
