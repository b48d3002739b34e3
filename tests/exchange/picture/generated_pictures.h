// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Pictures made by the tests themselves: charts in every format Qt writes, and GIF, which
// Qt reads but cannot write.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>

namespace quillmark::test {

// White, with a black curve along the middle row.
inline QImage chart(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < width; ++x) {
        image.setPixelColor(x, height / 2, Qt::black);
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

inline QByteArray bigEndian(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG that claims 30000 x 30000 RGB pixels: 3.4 GB once decoded.
inline QByteArray hugePng() {
    const QByteArray header = bigEndian(30000) + bigEndian(30000) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

// A 34-byte BMP whose header claims a picture of 2^30 x (2^31 - 1) pixels at 65535 bits
// each: its row size times its height does not fit in 64 bits.
inline QByteArray bmpClaimingAnEndlessPicture() {
    QByteArray out("BM", 2);
    auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out += char((v >> (8 * i)) & 0xFF);
        }
    };
    put(34, 4);         // file size
    put(0, 4);          // reserved
    put(34, 4);         // pixels start at the end of the file
    put(40, 4);         // header size
    put(0x40000000, 4); // width
    put(0x7FFFFFFF, 4); // height
    put(1, 2);          // planes
    put(0xFFFF, 2);     // bits per pixel
    put(0, 4);          // no compression
    return out;
}

// Qt reads GIF but cannot write it: a GIF of two colours, each pixel its own LZW code,
// with a clear code every two pixels so that the code width stays at three bits.
inline QByteArray gif(int width, int height) {
    QByteArray out("GIF89a");
    auto put16 = [&](int v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    put16(width);
    put16(height);
    out += char(0x81); // a global colour table of 4 entries follows
    out += char(0);    // background colour
    out += char(0);    // no aspect ratio
    out += QByteArray("\xff\xff\xff\0\0\0\0\0\0\0\0\0", 12); // white, black, unused
    out += ',';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    out += char(0);
    out += char(2); // minimum code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    auto code = [&](int c) {
        bits |= quint32(c) << count;
        count += 3;
        while (count >= 8) {
            data += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    code(4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 2) {
                code(4);
                sinceClear = 0;
            }
            code(y == height / 2 ? 1 : 0);
            ++sinceClear;
        }
    }
    code(5);
    if (count > 0) {
        data += char(bits & 0xFF);
    }
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

} // namespace quillmark::test
