// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Writes the benchmark's pictures: photo-like colour pictures (smooth shading, edges and
// grain, as a camera gives them) and a grey page scan, at the sizes and in the formats named.
//
//   make_pictures FILE WIDTH HEIGHT colour|grey

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const double fy = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double fx = double(x) / width;
            const double wave = std::sin(fx * 23.0 + std::cos(fy * 17.0) * 3.0);
            const bool edge = std::fmod(fx * 9.0 + fy * 5.0, 1.0) < 0.5;
            const int base[3] = {int(120 + 80 * wave + (edge ? 30 : -30)),
                                 int(100 + 90 * std::cos(fy * 11.0 + fx * 4.0)),
                                 int(140 + 70 * std::sin(fx * 7.0 * fy * 5.0))};
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = uchar(std::clamp(base[c] + grain(random), 0, 255));
            }
        }
    }
    return image;
}

// White paper, lines of dark strokes like print, and the scanner's noise.
QImage page(int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::uniform_int_distribution<int> stroke(0, 9);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const bool textLine = (y / 60) % 2 == 1 && y % 60 > 12 && y % 60 < 48;
        for (int x = 0; x < width; ++x) {
            int value = 240;
            if (textLine && (x / 14) % 5 != 4 && stroke(random) < 4) {
                value = 40;
            }
            row[x] = uchar(std::clamp(value + noise(random), 0, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_pictures FILE WIDTH HEIGHT colour|grey\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const bool grey = std::strcmp(argv[4], "grey") == 0;
    const QImage image = grey ? page(width, height) : photo(width, height);
    QImageWriter writer(argv[1]);
    // JPEG as a camera saves it; PNG at a middle compression, quick enough to write.
    writer.setQuality(writer.format() == "png" ? 50 : 90);
    if (!writer.write(image)) {
        std::fprintf(stderr, "make_pictures: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
