// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmark {
namespace {

constexpr uint32_t kBase = 65521;
// Chunks of 16 bytes between two reductions: zlib's most, past which the sums may overflow.
constexpr size_t kChunks = 347;

} // namespace

uint32_t adler32After(uint32_t adler, const unsigned char* bytes, size_t length) {
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
#if defined(__SSE2__)
    // A byte counts in s2 once for each byte from it to the end of its block: 16 times for each
    // chunk after its own (the sums of the chunks before each chunk, summed), and 16 down to 1
    // within its own chunk.
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= 16) {
        const size_t chunks = std::min(length / 16, kChunks);
        __m128i sums = zero;       // the chunks' bytes, in two halves
        __m128i sumsBefore = zero; // sums before each chunk, summed
        __m128i weighted = zero;   // the bytes by their weight within their chunk
        for (size_t k = 0; k < chunks; ++k) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(chunk, zero));
            weighted = _mm_add_epi32(
                weighted,
                _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(chunk, zero), firstWeights),
                              _mm_madd_epi16(_mm_unpackhi_epi8(chunk, zero), lastWeights)));
        }
        alignas(16) uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        const uint64_t block = 16 * chunks;
        s2 += block * s1 + 16 * (uint64_t(lanes[1][0]) + lanes[1][2]) + uint64_t(lanes[2][0]) +
              lanes[2][1] + lanes[2][2] + lanes[2][3];
        s1 += uint64_t(lanes[0][0]) + lanes[0][2];
        s1 %= kBase;
        s2 %= kBase;
        bytes += block;
        length -= block;
    }
#endif
    while (length > 0) {
        const size_t block = std::min<size_t>(length, 16 * kChunks);
        for (size_t i = 0; i < block; ++i) {
            s1 += bytes[i];
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
        bytes += block;
        length -= block;
    }
    return uint32_t(s2 << 16 | s1);
}

} // namespace quillmark
