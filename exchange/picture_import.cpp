#include "picture_import.h"

#include "picture_completeness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace quillmark {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("PictureImport", text);
}

PictureLoadError failure(const char* text, const QString& fileName) {
    return {tr(text).arg(QDir::toNativeSeparators(fileName))};
}

} // namespace

PictureLoad loadPicture(const QString& fileName) {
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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return PictureLoadError{tr("\u201c%1\u201d cannot be opened: %2.")
                                    .arg(QDir::toNativeSeparators(fileName), file.errorString())};
    }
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
        const int depth = reader.imageFormat() == QImage::Format_Invalid
                              ? 32
                              : QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        const qint64 bytes = qint64(size.width()) * size.height() * std::max(depth, 8) / 8;
        const qint64 limit = qint64(kPictureAllocationLimitMB) * 1024 * 1024;
        if (bytes > limit) {
            return PictureLoadError{
                tr("\u201c%1\u201d is %2 \u00d7 %3 pixels, which needs %4 MB of memory; "
                   "pictures up to %5 MB can be shown.")
                    .arg(QDir::toNativeSeparators(fileName))
                    .arg(size.width())
                    .arg(size.height())
                    .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
                    .arg(kPictureAllocationLimitMB)};
        }
    }

    if (!pictureFileIsComplete(file, format)) {
        return failure("\u201c%1\u201d could not be read: the file ends before the picture does.",
                       fileName);
    }

    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return PictureLoadError{tr("\u201c%1\u201d could not be read: %2.")
                                    .arg(QDir::toNativeSeparators(fileName), reader.errorString())};
    }
    return image;
}

} // namespace quillmark
