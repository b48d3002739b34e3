#include "picture_import.h"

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

// libjpeg pads a file that ends early with grey and reports success, so a cut-off JPEG is
// caught here: after the last scan there must be an end-of-image marker. Segments are
// walked by their lengths, so an embedded thumbnail's marker does not count.
bool jpegEndsProperly(QFile& file) {
    const uchar* data = file.map(0, file.size());
    if (data == nullptr) {
        return true; // cannot look: trust the decoder
    }
    const qint64 size = file.size();
    qint64 at = 2; // after the start-of-image marker
    bool result = false;
    while (at + 1 < size) {
        if (data[at] != 0xFF) {
            break;
        }
        const uchar marker = data[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD9) {
            result = true;
            break;
        }
        if (at + 3 >= size) {
            break;
        }
        const qint64 length = (qint64(data[at + 2]) << 8) | data[at + 3];
        at += 2 + length;
        if (marker != 0xDA) {
            continue;
        }
        // Entropy-coded data runs to the next marker that is neither a stuffed 0xFF00 nor a
        // restart marker.
        while (at + 1 < size) {
            if (data[at] == 0xFF && data[at + 1] != 0x00 &&
                (data[at + 1] < 0xD0 || data[at + 1] > 0xD7)) {
                break;
            }
            ++at;
        }
    }
    file.unmap(const_cast<uchar*>(data));
    return result;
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

    if (format == "jpeg" && !jpegEndsProperly(file)) {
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
