// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the picture decoders share: their outcome, and how a load reports and is stopped.

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>
#include <variant>

namespace quillmark {

// How far a load on another thread has got, and the request to give it up. The thread that
// loads writes progress and reads stop; the thread that waits does the opposite.
struct PictureLoadProgress {
    std::atomic<int> permille{-1}; // -1 while the decoder cannot tell
    std::atomic<bool> stop{false};
};

enum class DecodeFault { Unreadable, EndsEarly, TooLarge, Stopped };

// Why a decoder gave no picture; reason is the decoder's own words, size and bytes the
// picture's for TooLarge.
struct DecodeFailure {
    explicit DecodeFailure(DecodeFault fault, QString reason = {}, QSize size = {},
                           qint64 bytes = 0)
        : fault(fault), reason(std::move(reason)), size(size), bytes(bytes) {}
    DecodeFault fault;
    QString reason;
    QSize size;
    qint64 bytes;
};

// The file holds a kind of picture this decoder leaves to Qt's readers.
struct LeftToQtReader {};

using Decoded = std::variant<QImage, DecodeFailure, LeftToQtReader>;

// The most memory one decoded picture may take. A 600 dpi scan of an A3 page (7016 x 9921
// pixels, about 66 MB at one byte a pixel, 200 MB in colour) must fit with room to spare.
inline constexpr int kPictureAllocationLimitMB = 1024;

// Bytes a picture of that size needs at that many bits a pixel; saturates rather than
// overflowing on the sizes a hostile header may claim.
[[nodiscard]] qint64 decodedBytes(QSize size, int bitsPerPixel);

// The failure of a picture of that size that cannot be held at that many bits a pixel.
[[nodiscard]] DecodeFailure tooLargeToHold(QSize size, int bitsPerPixel);

// That failure when the picture would take more than kPictureAllocationLimitMB; none when
// it fits. Every reader asks this before it takes the memory.
[[nodiscard]] std::optional<DecodeFailure> beyondAllocationLimit(QSize size, int bitsPerPixel);

// The picture as it is held: 3 bytes a pixel in colour, 1 in grey or with a palette, 4 only
// where it has an alpha channel.
[[nodiscard]] QImage::Format heldFormat(QImage::Format decoded);
[[nodiscard]] int heldBitsPerPixel(QImage::Format decoded);

// An image for a decoder to write into, in memory taken in large pages where the system
// offers them: a picture of hundreds of megabytes then costs a few hundred page faults while
// it is written, not a hundred thousand. Null when the memory cannot be had.
[[nodiscard]] QImage allocatePicture(QSize size, QImage::Format format);

} // namespace quillmark
