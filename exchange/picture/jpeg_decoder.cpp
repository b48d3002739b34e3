// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "jpeg_decoder.h"

#include "picture_file.h"

#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmark {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the call that set the trap. No object with a destructor lives in the frames it leaves.
struct ErrorTrap : jpeg_error_mgr {
    std::jmp_buf jump;
    char reason[JMSG_LENGTH_MAX] = {};
    bool dataStopsInScan = false; // "premature end of data segment"
};

void errorExit(j_common_ptr info) {
    auto* trap = static_cast<ErrorTrap*>(info->err);
    trap->format_message(info, trap->reason);
    std::longjmp(trap->jump, 1);
}

// Warnings go nowhere; the one that means damage is remembered with its words. Stray bytes
// between markers, which some cameras write, are harmless.
void emitMessage(j_common_ptr info, int level) {
    auto* trap = static_cast<ErrorTrap*>(info->err);
    if (level < 0) {
        ++trap->num_warnings;
        if (trap->msg_code == JWRN_HIT_MARKER && !trap->dataStopsInScan) {
            trap->dataStopsInScan = true;
            trap->format_message(info, trap->reason);
        }
    }
}

// The file read as the decoder needs it, from a place of its own in it, so that several
// decoders may read the one file at once. At the file's end, or when a read fails, the decoder
// is given an end-of-image marker and the reason is kept; its rows after that are not used.
// Once the decode is told to stop, the next read ends the decoder with an error.
struct Source : jpeg_source_mgr {
    const PictureFile* file = nullptr;
    const std::atomic<bool>* stop = nullptr;
    qint64 offset = 0;
    std::vector<JOCTET> buffer;
    bool ended = false;
    bool failed = false;
    bool stopped = false;
    int error = 0; // of the read that failed
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr info) {
    auto* source = static_cast<Source*>(info->src);
    if (source->stop->load(std::memory_order_relaxed)) {
        source->stopped = true;
        ERREXIT(info, JERR_INPUT_EOF);
    }
    qint64 got = 0;
    if (!source->ended && !source->failed) {
        got = source->file->readAt(source->offset, reinterpret_cast<char*>(source->buffer.data()),
                                   qint64(source->buffer.size()));
        if (got < 0) {
            source->error = errno;
        } else {
            source->offset += got;
        }
    }
    if (got <= 0) {
        (got < 0 ? source->failed : source->ended) = true;
        static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
        source->next_input_byte = endOfImage;
        source->bytes_in_buffer = 2;
        return TRUE;
    }
    source->next_input_byte = source->buffer.data();
    source->bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    auto* source = static_cast<Source*>(info->src);
    while (count > long(source->bytes_in_buffer)) {
        count -= long(source->bytes_in_buffer);
        fillInput(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

// Everything one decoder keeps across the trap: plain values only.
struct Decode {
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    Source source;

    Decode(const PictureFile& file, const std::atomic<bool>& stop) {
        info.err = jpeg_std_error(&trap);
        trap.error_exit = errorExit;
        trap.emit_message = emitMessage;
        source.file = &file;
        source.stop = &stop;
        source.buffer.resize(size_t(256) << 10);
        source.init_source = initSource;
        source.fill_input_buffer = fillInput;
        source.skip_input_data = skipInput;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = termSource;
        source.bytes_in_buffer = 0;
        source.next_input_byte = nullptr;
    }
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    // Whether the rows read last may be used.
    bool fine() const {
        return !source.failed && !source.ended && !source.stopped && !trap.dataStopsInScan;
    }
};

// Each returns false when the decoder gave up with an error.
bool create(Decode& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.info.src = &d.source;
    return true;
}

bool readHeader(Decode& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool startRows(Decode& d, bool grey) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    // The library's defaults, as the picture has always been decoded: exact DCT and smooth
    // upsampling.
    d.info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGB;
    jpeg_start_decompress(&d.info);
    return true;
}

// The rows read, which may be fewer than asked for; -1 after an error.
int readRows(Decode& d, JSAMPARRAY rows, int count) {
    if (setjmp(d.trap.jump) != 0) {
        return -1;
    }
    return int(jpeg_read_scanlines(&d.info, rows, JDIMENSION(count)));
}

// Past the rows above a band: their data is read and its codes followed, which the rows
// after need, but nothing is computed from them.
bool skipRows(Decode& d, int count) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    return jpeg_skip_scanlines(&d.info, JDIMENSION(count)) == JDIMENSION(count);
}

bool finish(Decode& d) {
    if (setjmp(d.trap.jump) != 0) {
        return false;
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// What stopped a decoder, once it has.
DecodeFailure failureOf(const Decode& d, const PictureFile& file) {
    if (d.source.stopped) {
        return DecodeFailure{DecodeFault::Stopped};
    }
    if (d.source.failed) {
        return file.changed()
                   ? DecodeFailure{DecodeFault::Changed}
                   : DecodeFailure{DecodeFault::Unreadable,
                                   QString::fromLocal8Bit(std::strerror(d.source.error))};
    }
    if (d.source.ended) {
        return DecodeFailure{DecodeFault::EndsEarly};
    }
    return DecodeFailure{DecodeFault::Unreadable, QString::fromLocal8Bit(d.trap.reason)};
}

// Enough rows a call for the decoder to hand out whole groups of its own.
constexpr int kRowsAtOnce = 16;

// Rows first to end written into the picture; false when the decoder gave up or the decode
// stops. Calls progress after each group of rows with the rows of the band written so far.
template <typename Progress>
bool decodeRows(Decode& d, uchar* pixels, qsizetype stride, int first, int end,
                Progress&& progress) {
    JSAMPROW rows[kRowsAtOnce];
    for (int y = first; y < end;) {
        const int count = std::min(kRowsAtOnce, end - y);
        for (int i = 0; i < count; ++i) {
            rows[i] = pixels + (y + i) * stride;
        }
        const int got = readRows(d, rows, count);
        // None read would mean a source that waits for data, which this one never does.
        if (got <= 0 || !d.fine()) {
            return false;
        }
        y += got;
        if (!progress(y - first)) {
            return false;
        }
    }
    return true;
}

struct Destroy {
    jpeg_decompress_struct* info;
    ~Destroy() { jpeg_destroy_decompress(info); }
};

// A large picture is decoded in bands of rows, each by a decoder of its own on a thread of its
// own; the first on the thread of the load. A decoder cannot start in the middle of the data:
// a band further down first follows the codes of all the rows above it, which costs a share of
// their whole decode (measured from 0.53 to 0.72, more in grey, where no colour is computed).
// The bands are sized so that they end together: each shorter than the one above by that share.
double skipShare(bool grey) {
    return grey ? 0.65 : 0.58;
}
// Beyond four bands the last ones are so short that they gain less than their threads cost:
// the last band alone follows the codes of the whole picture.
constexpr int kMostBands = 4;
// Below this many pixels a picture decodes in a few milliseconds and threads gain nothing.
constexpr qint64 kBandsFromPixels = qint64(2) << 20;

int coresAtHand() {
    int cores = int(std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        cores = cores > 0 ? std::min(cores, CPU_COUNT(&allowed)) : CPU_COUNT(&allowed);
    }
    return std::max(cores, 1);
}

// The first row of every band and the picture's height last, on the decoder's row groups.
std::vector<int> bandBounds(int height, int unit, int bands, double skip) {
    const int units = (height + unit - 1) / unit;
    bands = std::clamp(std::min(bands, units), 1, kMostBands * 4);
    std::vector<double> share(static_cast<size_t>(bands));
    double sum = 0;
    for (int k = 0; k < bands; ++k) {
        share[size_t(k)] = k == 0 ? 1.0 : share[size_t(k - 1)] * (1.0 - skip);
        sum += share[size_t(k)];
    }
    std::vector<int> bounds{0};
    double reached = 0;
    for (int k = 0; k + 1 < bands; ++k) {
        reached += share[size_t(k)] / sum;
        // At least one row group each, and one left for every band below.
        const int at = std::clamp(int(reached * units + 0.5), bounds.back() / unit + 1,
                                  units - (bands - 1 - k));
        bounds.push_back(at * unit);
    }
    bounds.push_back(height);
    return bounds;
}

// One band below the first, decoded on its own thread. Its thread writes rows and state; the
// load's thread reads them.
struct Band {
    enum State { Starting, Decoding, Done, Failed };

    Band(const PictureFile& file, const std::atomic<bool>& stop) : d(file, stop) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;
    ~Band() {
        if (created) {
            jpeg_destroy_decompress(&d.info);
        }
    }

    Decode d;
    int first = 0;
    int end = 0;
    bool last = false;
    bool created = false;
    std::atomic<int> rows{0}; // written from first
    std::atomic<int> state{Starting};
    bool mismatch = false; // the file gave another picture than the first decoder's
};

// What the bands share: the request to stop them, and the word to the load's thread that one
// of them has moved on.
struct Bands {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable moved;
    std::vector<std::unique_ptr<Band>> bands;
    std::vector<std::thread> threads;

    int moves = 0; // under the mutex
    // Whether the bands may write their rows, under the mutex. While the first rows the
    // window shows are still coming the bands only skip: their writes to fresh memory beside
    // the first decoder's were seen to slow its first rows by half.
    bool writing = false;

    void openWriting() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (writing) {
                return;
            }
            writing = true;
        }
        moved.notify_all();
    }
    // Until the bands may write or are stopped; a stop is seen within a few milliseconds even
    // when nobody tells of it.
    void awaitWriting() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!writing && !stop.load(std::memory_order_relaxed)) {
            moved.wait_for(lock, std::chrono::milliseconds(5));
        }
    }

    void tell(Band& band, Band::State state) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            band.state.store(state, std::memory_order_release);
            ++moves;
        }
        moved.notify_all();
    }
    int movesSoFar() {
        const std::lock_guard<std::mutex> lock(mutex);
        return moves;
    }
    // Until a band moves on after the moves seen, or a few milliseconds have passed.
    void awaitMove(int seen) {
        std::unique_lock<std::mutex> lock(mutex);
        moved.wait_for(lock, std::chrono::milliseconds(3), [this, seen] { return moves != seen; });
    }
    ~Bands() {
        stop = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
};

struct Shape {
    JDIMENSION width;
    JDIMENSION height;
    int components;
    int unit;
};

Shape shapeOf(const jpeg_decompress_struct& info) {
    return {info.output_width, info.output_height, info.output_components,
            info.max_v_samp_factor * DCTSIZE};
}

bool operator==(const Shape& a, const Shape& b) {
    return a.width == b.width && a.height == b.height && a.components == b.components &&
           a.unit == b.unit;
}

// On the load's thread, before the band's own starts: its decoder reads the header and takes
// its memory there, where it waits neither for a thread that is yet to run nor for the load's
// helpers, which start once every band is prepared.
void prepareBand(Band& band, bool grey, const Shape& shape) {
    Decode& d = band.d;
    band.created = create(d);
    bool fine = band.created && readHeader(d) && startRows(d, grey);
    // The file read again must be the picture the first decoder found.
    if (fine && !(shapeOf(d.info) == shape)) {
        band.mismatch = true;
        fine = false;
    }
    band.state.store(fine ? Band::Decoding : Band::Failed, std::memory_order_release);
}

void decodeBand(Bands& bands, Band& band, uchar* pixels, qsizetype stride) {
    Decode& d = band.d;
    bool fine = band.state.load(std::memory_order_acquire) == Band::Decoding;
    fine = fine && skipRows(d, band.first) && d.fine();
    if (fine) {
        bands.awaitWriting();
        // Stopped while it waited: it did not fail of itself.
        d.source.stopped = d.source.stopped || bands.stop.load(std::memory_order_relaxed);
    }
    fine = fine && !d.source.stopped &&
           decodeRows(d, pixels, stride, band.first, band.end, [&band, &bands](int rows) {
               band.rows.store(rows, std::memory_order_release);
               band.d.source.stopped = bands.stop.load(std::memory_order_relaxed);
               return !band.d.source.stopped;
           });
    // The end-of-image marker must follow the last scan.
    fine = fine && (!band.last || (finish(d) && !d.source.failed && !d.source.ended));
    bands.tell(band, fine ? Band::Done : Band::Failed);
}

} // namespace

Decoded decodeJpeg(PictureFile& file, DecodeWatch& watch, int bandCount) {
    std::atomic<bool> stopFirst{false};
    Decode d(file, stopFirst);
    if (!create(d)) {
        return DecodeFailure{DecodeFault::Unreadable, QString::fromLocal8Bit(d.trap.reason)};
    }
    const Destroy destroy{&d.info};
    if (!readHeader(d)) {
        return failureOf(d, file);
    }
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK) {
        return LeftToQtReader{};
    }
    const bool grey = d.info.jpeg_color_space == JCS_GRAYSCALE;
    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QSize pictureSize(int(std::min<JDIMENSION>(d.info.image_width, INT32_MAX)),
                            int(std::min<JDIMENSION>(d.info.image_height, INT32_MAX)));
    const int bits = grey ? 8 : 24;
    if (auto refused = beyondAllocationLimit(pictureSize, bits)) {
        return std::move(*refused);
    }
    if (auto stopped = watch.written(0, 0)) {
        return std::move(*stopped);
    }
    QImage image = allocatePicture(pictureSize, format);
    if (image.isNull()) {
        return tooLargeToHold(pictureSize, bits);
    }
    // Taken before the load may share the image: from here on it is written through these.
    uchar* const pixels = image.bits();
    const qsizetype stride = image.bytesPerLine();
    if (!startRows(d, grey)) {
        return failureOf(d, file);
    }
    const int height = pictureSize.height();
    const Shape shape = shapeOf(d.info);
    if (bandCount <= 0) {
        bandCount = qint64(pictureSize.width()) * height < kBandsFromPixels
                        ? 1
                        : std::min(coresAtHand(), kMostBands);
    }
    // A progressive picture is whole only after its last scan: one decoder.
    if (jpeg_has_multiple_scans(&d.info)) {
        bandCount = 1;
    }
    const std::vector<int> bounds = bandBounds(height, shape.unit, bandCount, skipShare(grey));

    // Declared after the picture, so that every band's thread has ended before it goes.
    Bands bands;
    d.source.stop = &bands.stop;
    for (size_t k = 1; k + 1 < bounds.size(); ++k) {
        auto band = std::make_unique<Band>(file, bands.stop);
        band->first = bounds[k];
        band->end = bounds[k + 1];
        band->last = k + 2 == bounds.size();
        bands.bands.push_back(std::move(band));
    }
    // Every decoder takes its own memory as it is prepared. Told only after that, the load's
    // helpers, which hold the process's memory map while they make the picture's pages ready,
    // never keep a decoder's allocations waiting (one was seen kept 40 ms). Prepared on
    // threads of their own, the decoders were seen to take from 1 to 4 ms before the last had
    // started, as threads fresh on idle cores come up slowly; here each takes about a tenth of
    // a millisecond.
    for (const auto& band : bands.bands) {
        prepareBand(*band, grey, shape);
    }
    for (const auto& band : bands.bands) {
        try {
            bands.threads.emplace_back(decodeBand, std::ref(bands), std::ref(*band), pixels,
                                       stride);
        } catch (const std::system_error&) {
            // No thread to be had: the first decoder, which has not begun its rows, takes the
            // whole picture.
            bands.stop = true;
            for (std::thread& thread : bands.threads) {
                thread.join();
            }
            bands.threads.clear();
            bands.bands.clear();
            bands.stop = false;
            break;
        }
    }
    watch.begin(image, true);
    if (!watch.firstRowsAwaited()) {
        bands.openWriting();
    }

    // The rows from the top that are in, and of the picture in all.
    const int firstEnd = bands.bands.empty() ? height : bounds[1];
    const auto contiguous = [&bands, firstEnd] {
        int rows = firstEnd;
        for (const auto& band : bands.bands) {
            const int in = band->rows.load(std::memory_order_acquire);
            rows += in;
            if (band->first + in < band->end) {
                break;
            }
        }
        return rows;
    };
    const auto permille = [&bands, height](int firstRows) {
        qint64 rows = firstRows;
        for (const auto& band : bands.bands) {
            rows += band->rows.load(std::memory_order_relaxed);
        }
        return int(rows * 999 / height);
    };
    std::optional<DecodeFailure> ended;
    const bool single = bands.bands.empty();
    bool firstFine = decodeRows(d, pixels, stride, 0, firstEnd, [&](int rows) {
        ended = watch.written(rows, permille(rows));
        if (!watch.firstRowsAwaited()) {
            bands.openWriting();
        }
        return !ended.has_value();
    });
    bands.openWriting(); // the first band ended, its first rows out or never to be
    // The end-of-image marker must follow the last scan.
    firstFine = firstFine && (!single || (finish(d) && !d.source.failed && !d.source.ended));
    bool failed = !firstFine;
    while (firstFine && !single) {
        const int seen = bands.movesSoFar();
        bool done = true;
        for (const auto& band : bands.bands) {
            const int state = band->state.load(std::memory_order_acquire);
            failed = failed || state == Band::Failed;
            done = done && state == Band::Done;
        }
        if (failed) {
            break;
        }
        const int rows = contiguous();
        ended = watch.written(rows, done ? 999 : permille(firstEnd));
        if (ended || done) {
            break;
        }
        bands.awaitMove(seen);
    }
    if (ended) {
        return std::move(*ended);
    }
    if (!failed) {
        return image;
    }
    // Every band ends, and then the first that failed of itself tells why.
    bands.stop = true;
    for (std::thread& thread : bands.threads) {
        thread.join();
    }
    bands.threads.clear();
    if (file.changed()) {
        return DecodeFailure{DecodeFault::Changed};
    }
    if (!firstFine && !d.source.stopped) {
        return failureOf(d, file);
    }
    for (const auto& band : bands.bands) {
        if (band->state.load() == Band::Failed && !band->d.source.stopped) {
            return band->mismatch ? DecodeFailure{DecodeFault::Changed} : failureOf(band->d, file);
        }
    }
    return DecodeFailure{DecodeFault::Stopped};
}

} // namespace quillmark
