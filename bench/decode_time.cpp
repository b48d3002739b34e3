// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Times one picture file several ways, best of several runs each: Qt's own reader as the
// program used it before, the program's loader handing over the rows a window of 1080 rows
// shows first (to those rows, and to the whole picture), and the completeness check on its
// own. Prints: qt-reader-ms loader-first-rows-ms loader-whole-ms check-ms bytes-per-pixel-held
//
//   decode_time FILE [RUNS]

#include "picture_completeness.h"
#include "picture_file.h"
#include "picture_import.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>

namespace {

double bestMs(int runs, const std::function<void()>& work) {
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_time FILE [RUNS]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QImageReader::setAllocationLimit(quillmark::kPictureAllocationLimitMB);

    const double qt = bestMs(runs, [&] {
        QImageReader reader(name);
        reader.setAutoTransform(true);
        QImage image;
        if (!reader.read(&image)) {
            std::fprintf(stderr, "decode_time: %s\n", qPrintable(reader.errorString()));
        }
    });
    double bytesPerPixel = 0;
    double first = std::numeric_limits<double>::max();
    const double whole = bestMs(runs, [&] {
        QElapsedTimer clock;
        clock.start();
        quillmark::PictureLoadProgress progress;
        progress.firstRows = 1080;
        double firstMs = -1;
        progress.firstPart = [&](const QImage&) { firstMs = clock.nsecsElapsed() / 1e6; };
        const quillmark::PictureLoad load = quillmark::loadPicture(name, progress);
        first = std::min(first, firstMs < 0 ? clock.nsecsElapsed() / 1e6 : firstMs);
        if (const auto* image = std::get_if<QImage>(&load)) {
            bytesPerPixel =
                double(image->sizeInBytes()) / (double(image->width()) * image->height());
        } else {
            std::fprintf(stderr, "decode_time: %s\n",
                         qPrintable(std::get<quillmark::PictureLoadError>(load).message));
        }
    });
    const QByteArray format = QImageReader::imageFormat(name);
    const double check = bestMs(runs, [&] {
        const int descriptor = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0) {
            const quillmark::PictureFile file(descriptor);
            static_cast<void>(quillmark::pictureFileIsComplete(file, format));
        }
    });
    std::printf("%.1f %.1f %.1f %.2f %.2f\n", qt, first, whole, check, bytesPerPixel);
    return 0;
}
