// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The floors of a picture's load, the decoders called directly with nothing around them: the
// whole picture decoded row by row into one reused row, and the part a full-HD screen shows
// (the first 1080 rows, of a JPEG only the first 1920 columns). Best of several runs each.
// Prints: whole-ms shown-part-ms
//
//   decode_floor FILE [RUNS]

#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr unsigned kShownRows = 1080;
constexpr unsigned kShownColumns = 1920;

double bestMs(int runs, const std::function<void()>& work) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    return best;
}

// The file read once: the floor is the decode, not the disk.
std::vector<unsigned char> bytesOf(const char* name) {
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(name, "rb")) {
        unsigned char block[1 << 16];
        size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
            bytes.insert(bytes.end(), block, block + got);
        }
        std::fclose(file);
    }
    return bytes;
}

void jpeg(const std::vector<unsigned char>& bytes, bool part) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_GRAYSCALE) {
        info.out_color_space = JCS_EXT_RGB;
    }
    jpeg_start_decompress(&info);
    JDIMENSION left = 0;
    JDIMENSION width = info.output_width;
    if (part && width > kShownColumns) {
        width = kShownColumns;
        jpeg_crop_scanline(&info, &left, &width);
    }
    std::vector<JSAMPLE> row(size_t(info.output_width) * size_t(info.output_components));
    JSAMPROW rows[1] = {row.data()};
    const JDIMENSION last = part ? std::min(kShownRows, info.output_height) : info.output_height;
    while (info.output_scanline < last) {
        jpeg_read_scanlines(&info, rows, 1);
    }
    if (part) {
        jpeg_abort_decompress(&info);
    } else {
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
}

void png(const std::vector<unsigned char>& bytes, bool part) {
    spng_ctx* context = spng_ctx_new(0);
    spng_set_png_buffer(context, bytes.data(), bytes.size());
    spng_ihdr header{};
    spng_get_ihdr(context, &header);
    spng_trns transparency{};
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                       header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                       spng_get_trns(context, &transparency) == 0;
    const bool grey = header.color_type == SPNG_COLOR_TYPE_GRAYSCALE && !alpha;
    const int format = alpha ? SPNG_FMT_RGBA8 : grey ? SPNG_FMT_G8 : SPNG_FMT_RGB8;
    size_t size = 0;
    spng_decoded_image_size(context, format, &size);
    std::vector<unsigned char> row(size / header.height);
    spng_decode_image(context, nullptr, 0, format, SPNG_DECODE_PROGRESSIVE);
    const unsigned last = part ? std::min(kShownRows, header.height) : header.height;
    for (unsigned y = 0; y < last; ++y) {
        if (spng_decode_row(context, row.data(), row.size()) != 0) {
            break;
        }
    }
    spng_ctx_free(context);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_floor FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::vector<unsigned char> bytes = bytesOf(argv[1]);
    const bool isPng = bytes.size() > 8 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0;
    const auto decode = isPng ? png : jpeg;
    const double whole = bestMs(runs, [&] { decode(bytes, false); });
    const double part = bestMs(runs, [&] { decode(bytes, true); });
    std::printf("%.1f %.1f\n", whole, part);
    return 0;
}
