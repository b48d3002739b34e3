// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The Adler-32 check value of zlib streams, 16 bytes at a time where the processor can.

#include <cstddef>
#include <cstdint>

namespace quillmark {

// The check value after bytes, from the value before them (1 at the start of a stream): the
// value zlib's adler32 gives, several times faster than it on this machine's zlib.
[[nodiscard]] uint32_t adler32After(uint32_t adler, const unsigned char* bytes, size_t length);

} // namespace quillmark
