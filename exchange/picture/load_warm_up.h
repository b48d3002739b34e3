// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The picture load made ready while the user is still choosing the file.

namespace quillmark {

// Loads a small picture of each format the own decoders read, from memory and through the
// same path as a file: their code and Qt's readers are paged in and the loading thread's
// memory is taken, so that the first load of a session starts as fast as a later one. Takes
// a few milliseconds; does nothing where the system offers no file in memory.
void warmUpPictureLoad();

} // namespace quillmark
