// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What the picture decoders share: their outcome, and how a load reports and is stopped.

#include <QImage>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <variant>

namespace quillmark {

// How far a load on another thread has got, and the request to give it up. The thread that
// loads writes progress and reads stop; the thread that waits does the opposite.
//
// A load may hand over the picture's first rows before the rest: when firstPart is set and
// the picture is taller than firstRows, it is called on the loading thread, once, as soon as
// that many rows from the top are decoded and the file is known to reach its end. The picture
// it is given goes on filling from the top behind it: rowsIn tells how many rows are in (its
// pixels read after an acquiring load of rowsIn are final), and the load's outcome is the same
// picture, whole, or a failure of the rest.
struct PictureLoadProgress {
    std::atomic<int> permille{-1}; // -1 while the decoder cannot tell
    std::atomic<bool> stop{false};
    int firstRows = 0;
    std::function<void(const QImage& picture)> firstPart;
    std::atomic<int> rowsIn{0};
};

// Changed: the file was rewritten or cut while it was read.
enum class DecodeFault { Unreadable, EndsEarly, TooLarge, Stopped, Changed };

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

// What a decoder tells its load as it writes the picture, and how the load ends it early.
class DecodeWatch {
public:
    virtual ~DecodeWatch() = default;
    // The picture is allocated and about to be written; topDown when its rows come in order
    // from the top. The image stays the decoder's, which writes it through the pointer it took
    // before this call: the load may share it from here on.
    virtual void begin(const QImage& picture, bool topDown) = 0;
    // The rows above rows are written (always 0 when not top down), and permille of the
    // picture in all. A failure ends the decode with it.
    [[nodiscard]] virtual std::optional<DecodeFailure> written(int rows, int permille) = 0;
    // Whether the first rows from the top are still awaited for the screen: work on other
    // rows then waits where it would slow them.
    [[nodiscard]] virtual bool firstRowsAwaited() const { return false; }
};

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
