#include "picture_import.h"

#include "picture_completeness.h"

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

// Bytes the decoded picture needs. The sizes come from the file's header, so the product is
// checked before it is formed; one beyond every count saturates and is refused all the same.
qint64 decodedBytes(QSize size, int bitsPerPixel) {
    const qint64 pixels = qint64(size.width()) * size.height(); // each side below 2^31
    const qint64 bytesPerPixel = std::max(bitsPerPixel, 8) / 8;
    if (pixels > std::numeric_limits<qint64>::max() / bytesPerPixel) {
        return std::numeric_limits<qint64>::max();
    }
    return pixels * bytesPerPixel;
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
    auto opened = openRegularFile(fileName);
    if (auto* refused = std::get_if<PictureLoadError>(&opened)) {
        return std::move(*refused);
    }
    QFile file;
    if (!file.open(std::get<int>(opened), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(std::get<int>(opened));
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
        const qint64 bytes = decodedBytes(size, depth);
        const qint64 limit = qint64(kPictureAllocationLimitMB) * 1024 * 1024;
        if (bytes > limit) {
            return PictureLoadError{
                tr("\u201c%1\u201d is %2 \u00d7 %3 pixels, which needs %4 MB of memory; "
                   "pictures up to %5 MB can be shown.")
                    .arg(QDir::toNativeSeparators(fileName))
                    .arg(size.width())
                    .arg(size.height())
                    .arg(bytes / (1024 * 1024) + (bytes % (1024 * 1024) != 0 ? 1 : 0))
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
