// Loading chart pictures: the formats that load, and every way a file can fail to.

#include "picture_import.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace quillmark;

namespace {

// The black line lies on row height / 2, so with at least two rows the pixel at (0, 0) stays
// white. loads() relies on both: for 5 x 7 the line is row 3.
QImage chart(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < width; ++x) {
        image.setPixelColor(x, height / 2, Qt::black);
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A failed check here returns from this helper only; the test is marked failed but its body goes
// on. The file is closed, and so flushed, when it goes out of scope, before the caller loads it.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The checksum PNG prescribes, worked out bit by bit with the lowest bit first. The register
// starts as all ones and is inverted at the end, so empty input gives 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Example: 30000 is 0x7530 and gives the bytes 00 00 75 30.
QByteArray bigEndian(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// The length counts the data alone, while the checksum covers type and data. A chunk without data
// is therefore 12 bytes long.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A PNG that claims 30000 x 30000 RGB pixels: 3.4 GB once decoded.
QByteArray hugePng() {
    // Eight bits a sample, colour type 2 (RGB), then three zero bytes. The explicit length of 5 is
    // needed because a plain literal would end at the first zero.
    const QByteArray header = bigEndian(30000) + bigEndian(30000) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", {}) +
           pngChunk("IEND", {});
}

// Qt reads GIF but cannot write it: a GIF of two colours, each pixel its own LZW code,
// with a clear code every two pixels so that the code width stays at three bits.
QByteArray gif(int width, int height) {
    QByteArray out("GIF89a");
    // GIF stores its numbers low byte first, unlike PNG.
    auto put16 = [&](int v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    put16(width);
    put16(height);
    out += char(0x81); // a global colour table of 4 entries follows
    out += char(0);    // background colour
    out += char(0);    // no aspect ratio
    // The low bits of the 0x81 above are 1, which means 2^(1+1) = 4 entries of three bytes, so
    // exactly 12 bytes must follow.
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
    // Packs three-bit codes from the lowest bit up and moves each full byte to data. Codes 4, 0, 0
    // make nine bits: the byte 0x04 goes out and one bit waits for the next code.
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
            // After a clear the first pixel adds no table entry and the second adds code 6. A
            // third would add code 7, after which the reader expects four-bit codes and would
            // misread all that follows.
            if (sinceClear == 2) {
                code(4);
                sinceClear = 0;
            }
            // Index 1 is black and 0 white, giving the same picture as chart().
            code(y == height / 2 ? 1 : 0);
            ++sinceClear;
        }
    }
    // With a minimum code size of 2, code 4 clears the table and code 5 ends the data. Bits still
    // waiting after it go out in a last byte, padded with zeros.
    code(5);
    if (count > 0) {
        data += char(bits & 0xFF);
    }
    // A block's length is a single byte, hence at most 255 bytes each; the zero length written
    // after the loop ends the list.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// Null when a picture was loaded. Otherwise the pointer leads into load itself, so it must not
// outlive it.
const QString* errorOf(const PictureLoad& load) {
    const auto* failure = std::get_if<PictureLoadError>(&load);
    return failure ? &failure->message : nullptr;
}

} // namespace

// The tests and their rows share one temporary folder, so each needs a file name of its own: a
// file left by another row could make "gone.jpg" exist, for instance.
class PictureImportTest : public QObject {
    Q_OBJECT
private slots:
    void loads_data();
    void loads();
    void turnsUprightByOrientationTag();
    void loadsA600DpiA3Scan();
    void failsWithAMessageNamingTheFile_data();
    void failsWithAMessageNamingTheFile();

private:
    QTemporaryDir dir_;
};

void PictureImportTest::loads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("JPEG") << "chart.jpg" << QByteArray("jpeg") << QSize(64, 48);
    QTest::newRow("BMP") << "chart.bmp" << QByteArray("bmp") << QSize(30, 20);
    QTest::newRow("GIF") << "chart.gif" << QByteArray("gif") << QSize(17, 9);
    QTest::newRow("PNG, not in the filter") << "chart.png" << QByteArray("png") << QSize(900, 800);
    QTest::newRow("upper-case name") << "PHOTO.JPG" << QByteArray("jpeg") << QSize(12, 34);
    QTest::newRow("PNG named .jpg: the content decides")
        << "disguised.jpg" << QByteArray("png") << QSize(5, 7);
}

void PictureImportTest::loads() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    const QString path = dir_.filePath(name);
    write(path, format == "gif" ? gif(size.width(), size.height())
                                : encoded(chart(size.width(), size.height()), format));
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    const QImage& image = std::get<QImage>(load);
    QCOMPARE(image.size(), size);
    // The limits are loose because JPEG does not keep black and white exactly.
    QCOMPARE(QColor(image.pixel(0, size.height() / 2)).lightness() < 64, true);
    QCOMPARE(QColor(image.pixel(0, 0)).lightness() > 192, true);
}

void PictureImportTest::turnsUprightByOrientationTag() {
    const QString path = dir_.filePath("phone.jpg");
    QImageWriter writer(path, "jpeg");
    // Without support for the tag, Qt's writer turns the pixels themselves, and the size check
    // below would pass whatever the loader does with orientation.
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        QSKIP("this Qt's JPEG writer cannot tag an orientation");
    }
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    QVERIFY(writer.write(chart(40, 20)));
    const PictureLoad load = loadPicture(path);
    QVERIFY(errorOf(load) == nullptr);
    // The pixels are stored as 40 x 20; only a loader that applies the tag gives 20 x 40.
    QCOMPARE(std::get<QImage>(load).size(), QSize(20, 40));
}

void PictureImportTest::loadsA600DpiA3Scan() {
    const QString path = dir_.filePath("a3-600dpi.jpg");
    {
        // A3 is 297 x 420 mm, and 297 / 25.4 * 600 is about 7016. At four bytes a pixel the
        // picture needs some 266 MB, below the 1024 MB limit. The inner scope frees this copy
        // before the load.
        QImage scan(7016, 9921, QImage::Format_Grayscale8);
        scan.fill(255);
        QVERIFY(scan.save(path, "jpeg", 50));
    }
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    QCOMPARE(std::get<QImage>(load).size(), QSize(7016, 9921));
}

void PictureImportTest::failsWithAMessageNamingTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<none>": no such file; "<dir>": a folder
    QTest::addColumn<QString>("message");    // %1 is the file's path

    const QByteArray jpeg = encoded(chart(200, 150), "jpeg");
    const QByteArray png = encoded(chart(200, 150), "png");
    const QByteArray bmp = encoded(chart(200, 150), "bmp");
    QTest::newRow("missing") << "gone.jpg" << QByteArray("<none>")
                             << QString("\u201c%1\u201d does not exist.");
    QTest::newRow("folder") << "folder.jpg" << QByteArray("<dir>")
                            << QString("\u201c%1\u201d is a folder, not a picture.");
    QTest::newRow("empty") << "empty.jpg" << QByteArray() << QString("\u201c%1\u201d is empty.");
    QTest::newRow("text") << "notes.gif" << QByteArray("x\ty\n1\t2\n")
                          << QString(
                                 "\u201c%1\u201d is not a picture in a format Quillmark reads.");
    QTest::newRow("unsupported format")
        << "drawing.bmp" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")
        << QString("\u201c%1\u201d is not a picture in a format Quillmark reads.");
    QByteArray corrupt = jpeg;
    // The first 200 bytes and the two-byte end marker are kept, so the file is damaged inside yet
    // keeps its full length, unlike the truncated one.
    for (qsizetype i = 200; i < corrupt.size() - 2; ++i) {
        corrupt[i] = char(0xFF); // markers everywhere past the headers
    }
    QTest::newRow("corrupt JPEG") << "corrupt.jpg" << corrupt << QString();
    QTest::newRow("truncated JPEG")
        << "cut.jpg" << jpeg.left(jpeg.size() / 2)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << QString();
    QTest::newRow("truncated BMP") << "cut.bmp" << bmp.left(bmp.size() / 2) << QString();
    const QByteArray gifBytes = gif(200, 150);
    QTest::newRow("truncated GIF") << "cut.gif" << gifBytes.left(gifBytes.size() / 2) << QString();
    // 30000 * 30000 * 4 bytes is 3433.2 MB of 1048576 bytes, which the expected message rounds up
    // to 3434.
    QTest::newRow("beyond the memory limit")
        << "huge.png" << hugePng()
        << QString("\u201c%1\u201d is 30000 \u00d7 30000 pixels, which needs 3434 MB of memory; "
                   "pictures up to 1024 MB can be shown.");
}

// An empty expected message accepts the decoder's own reason after the file's name.
void PictureImportTest::failsWithAMessageNamingTheFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir_.filePath(name);
    // The two markers stand for cases that bytes cannot express; empty content is a case of its
    // own and does create a file.
    if (content == "<dir>") {
        QVERIFY(QDir(dir_.path()).mkdir(name));
    } else if (content != "<none>") {
        write(path, content);
    }
    const PictureLoad load = loadPicture(path);
    const QString* error = errorOf(load);
    // Leaves the test when there is no error, so the pointer can be used below.
    QVERIFY2(error != nullptr, "a picture came back");
    // The message shows the path with the platform's separators, so the expected text must too.
    const QString shownPath = QDir::toNativeSeparators(path);
    if (message.isEmpty()) {
        QVERIFY2(error->startsWith(QString("\u201c%1\u201d could not be read: ").arg(shownPath)),
                 qPrintable(*error));
    } else {
        QCOMPARE(*error, message.arg(shownPath));
    }
}

QTEST_MAIN(PictureImportTest)
#include "picture_import_test.moc"
