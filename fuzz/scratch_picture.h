// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The fuzzer's bytes as a file on disk: the picture code reads files, not buffers.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace quillmark::fuzz {

// One file in a folder of its own, rewritten for every input; the folder goes at exit.
class ScratchPicture {
public:
    // The path of the file that now holds exactly these bytes, or an empty path.
    QString write(const std::uint8_t* data, std::size_t size) {
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return {};
        }
        const auto length = static_cast<qint64>(size);
        if (size > 0 && file.write(reinterpret_cast<const char*>(data), length) != length) {
            return {};
        }
        return path_;
    }

private:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath("picture");
};

} // namespace quillmark::fuzz
