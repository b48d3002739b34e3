// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_import.h"

#include "jpeg_decoder.h"
#include "load_watch.h"
#include "picture_completeness.h"
#include "picture_file.h"
#include "png_decoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("PictureImport", text);
}

PictureLoadError failure(const char* text, const QString& fileName) {
    return {tr(text).arg(QDir::toNativeSeparators(fileName))};
}

// What a file that is not a regular file is, in the user's words.
const char* notAFile(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "\u201c%1\u201d is a named pipe, not a picture file.";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "\u201c%1\u201d is a device, not a picture file.";
    }
    if (S_ISSOCK(mode)) {
        return "\u201c%1\u201d is a socket, not a picture file.";
    }
    return "\u201c%1\u201d is not a regular file, so it cannot be a picture file.";
}

// Opens the file for reading only when it is a regular file (after symbolic links). Opening
// without blocking and checking the opened descriptor keeps a named pipe, which would wait
// for a writer forever, or a device that never ends, from ever freezing the window, even if
// the name is swapped between a check and the open.
std::variant<int, PictureLoadError> openRegularFile(const QString& fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return PictureLoadError{tr("\u201c%1\u201d cannot be opened: %2.")
                                    .arg(QDir::toNativeSeparators(fileName),
                                         QString::fromLocal8Bit(std::strerror(errno)))};
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const mode_t mode = status.st_mode;
        ::close(fd);
        return failure(notAFile(mode), fileName);
    }
    // Reads from a regular file never wait; the flag only mattered for the open itself.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

PictureLoadError tooLarge(const QString& fileName, QSize size, qint64 bytes) {
    return PictureLoadError{
        tr("\u201c%1\u201d is %2 \u00d7 %3 pixels, which needs %4 MB of memory; "
           "pictures up to %5 MB can be shown.")
            .arg(QDir::toNativeSeparators(fileName))
            .arg(size.width())
            .arg(size.height())
            .arg(bytes / (1024 * 1024) + (bytes % (1024 * 1024) != 0 ? 1 : 0))
            .arg(kPictureAllocationLimitMB)};
}

PictureLoadError endsEarly(const QString& fileName) {
    return failure("\u201c%1\u201d could not be read: the file ends before the picture does.",
                   fileName);
}

PictureLoadError changed(const QString& fileName) {
    return failure("\u201c%1\u201d could not be read: the file changed while it was read.",
                   fileName);
}

// A failure after the first rows were shown: those rows stay, and the text says where the
// picture stops.
PictureLoadError failureOfTheRest(const DecodeFailure& failed, const QString& fileName,
                                  int rowsIn) {
    const QString name = QDir::toNativeSeparators(fileName);
    switch (failed.fault) {
    case DecodeFault::Changed:
        return {tr("\u201c%1\u201d changed while it was read; the picture shows its first %2 "
                   "rows only.")
                    .arg(name)
                    .arg(rowsIn)};
    case DecodeFault::EndsEarly:
        return {tr("\u201c%1\u201d ends before the picture does; the picture shows its first "
                   "%2 rows only.")
                    .arg(name)
                    .arg(rowsIn)};
    case DecodeFault::Stopped:
        return {tr("Loading \u201c%1\u201d was stopped after %2 rows.").arg(name).arg(rowsIn)};
    case DecodeFault::Unreadable:
    case DecodeFault::TooLarge:
        break;
    }
    return {
        tr("\u201c%1\u201d is damaged after row %2: %3.").arg(name).arg(rowsIn).arg(failed.reason)};
}

PictureLoadError failureOf(const DecodeFailure& failed, const QString& fileName) {
    switch (failed.fault) {
    case DecodeFault::EndsEarly:
        return endsEarly(fileName);
    case DecodeFault::Changed:
        return changed(fileName);
    case DecodeFault::TooLarge:
        return tooLarge(fileName, failed.size, failed.bytes);
    case DecodeFault::Stopped:
        return failure("Loading \u201c%1\u201d was stopped.", fileName);
    case DecodeFault::Unreadable:
        break;
    }
    return PictureLoadError{tr("\u201c%1\u201d could not be read: %2.")
                                .arg(QDir::toNativeSeparators(fileName), failed.reason)};
}

// Turns the picture upright as Qt's readers do for an orientation tag: a quarter turn
// anticlockwise alone, or the mirroring first and then a quarter turn clockwise.
void turnUpright(QImage& image, QImageIOHandler::Transformations transformation) {
    if (transformation == QImageIOHandler::TransformationNone) {
        return;
    }
    if (transformation == QImageIOHandler::TransformationRotate270) {
        image = image.transformed(QTransform().rotate(270));
        return;
    }
    const bool horizontal = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool vertical = transformation.testFlag(QImageIOHandler::TransformationFlip);
    if (horizontal || vertical) {
        image.mirror(horizontal, vertical);
    }
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90)) {
        image = image.transformed(QTransform().rotate(90));
    }
}

// Qt's readers give colour as four bytes a pixel; the picture is kept in three.
void toHeldFormat(QImage& image) {
    const QImage::Format held = heldFormat(image.format());
    if (held != image.format()) {
        image.convertTo(held);
    }
}

} // namespace

PictureLoad loadPicture(const QString& fileName) {
    PictureLoadProgress progress;
    return loadPicture(fileName, progress);
}

PictureLoad loadPicture(const QString& fileName, PictureLoadProgress& progress) {
    if (fileName.isEmpty()) {
        return PictureLoadError{tr("No picture file was chosen.")};
    }
    const QFileInfo info(fileName);
    if (!info.exists()) {
        return failure("\u201c%1\u201d does not exist.", fileName);
    }
    if (info.isDir()) {
        return failure("\u201c%1\u201d is a folder, not a picture.", fileName);
    }
    auto opened = openRegularFile(fileName);
    if (auto* refused = std::get_if<PictureLoadError>(&opened)) {
        return std::move(*refused);
    }
    // Read, never mapped: a file cut short under a mapping ends the process with a signal.
    PictureFile file(std::get<int>(opened));
    if (file.size() == 0) {
        return failure("\u201c%1\u201d is empty.", fileName);
    }

    QImageReader::setAllocationLimit(kPictureAllocationLimitMB);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return failure("\u201c%1\u201d is not a picture in a format Quillmark reads.", fileName);
    }
    const QByteArray format = reader.format();

    const QSize size = reader.size();
    if (size.isValid()) {
        if (auto refused = beyondAllocationLimit(size, heldBitsPerPixel(reader.imageFormat()))) {
            return failureOf(*refused, fileName);
        }
    }

    // JPEG and PNG go to their own decoders, straight into the held picture, read as they
    // go; a picture turned upright afterwards comes whole. Whatever they leave goes to Qt's
    // reader below.
    const QImageIOHandler::Transformations transformation = reader.transformation();
    std::optional<Decoded> decoded;
    LoadWatch watch(progress, file, format, transformation == QImageIOHandler::TransformationNone);
    if (format == "jpeg") {
        decoded = decodeJpeg(file, watch);
    } else if (format == "png") {
        decoded = decodePng(file, watch);
    }
    if (decoded) {
        if (const auto* failed = std::get_if<DecodeFailure>(&*decoded)) {
            return watch.firstPartOut() ? failureOfTheRest(*failed, fileName, watch.rowsIn())
                                        : failureOf(*failed, fileName);
        }
        if (auto* image = std::get_if<QImage>(&*decoded)) {
            turnUpright(*image, transformation);
            return std::move(*image);
        }
        // Left to Qt's reader, which reads from the start again.
        if (!file.seek(0)) {
            return failure("\u201c%1\u201d cannot be read again.", fileName);
        }
        reader.setDevice(&file);
        reader.setAutoTransform(true);
    }

    if (format == "gif" || format == "bmp") {
        if (!pictureFileIsComplete(file, format)) {
            return file.changed() ? changed(fileName) : endsEarly(fileName);
        }
    }
    if (progress.stop) {
        return failureOf(DecodeFailure{DecodeFault::Stopped}, fileName);
    }
    QImage image;
    const bool read = reader.read(&image) && !image.isNull();
    if (file.changed()) {
        return changed(fileName);
    }
    if (!read) {
        return PictureLoadError{tr("\u201c%1\u201d could not be read: %2.")
                                    .arg(QDir::toNativeSeparators(fileName), reader.errorString())};
    }
    toHeldFormat(image);
    return image;
}

} // namespace quillmark
