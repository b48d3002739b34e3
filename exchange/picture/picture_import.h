// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Loads a chart picture from a file, whole or not at all.

#include "picture_decoding.h"

#include <QImage>
#include <QString>

#include <variant>

namespace quillmark {

// Why a file gave no picture, as a sentence for the user that names the file.
struct PictureLoadError {
    QString message;
};

using PictureLoad = std::variant<QImage, PictureLoadError>;

// Reads any format Qt's image readers know, the format taken from the content rather than
// the name, turned upright by its orientation tag. JPEG and PNG are decoded straight into
// the returned image, held as heldFormat() says; on any failure nothing but the message is
// returned.
[[nodiscard]] PictureLoad loadPicture(const QString& fileName);

// The same, for a load on another thread: it reports how far it has got through progress
// and gives up, with a message, soon after progress.stop is set.
[[nodiscard]] PictureLoad loadPicture(const QString& fileName, PictureLoadProgress& progress);

} // namespace quillmark
