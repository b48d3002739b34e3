// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Loading chart pictures: the formats that load, and every way a file can fail to.

#include "generated_pictures.h"
#include "picture_import.h"
#include "png_decoder.h"
#include "png_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Runs loadPicture over files written to a temporary folder and checks the PictureLoad it returns,
// which holds either a QImage or an error with a message. Most tests are a pair: a _data slot
// builds rows of file contents and expected outcomes, and the test slot writes the file, loads it
// and compares. Tests of the early hand-over pass the progress of a FirstRows, whose callback
// records on the loading thread what it was given, so that the finished picture or the error can
// be checked against it. errorOf serves them all: it points into the load it is given, so that
// load has to outlive the pointer.
const QString* errorOf(const PictureLoad& load) {
    const auto* failure = std::get_if<PictureLoadError>(&load);
    return failure ? &failure->message : nullptr;
}

// Grain everywhere, so that every row differs from the next and the file is large for its
// size: a file of a megabyte or more outlasts the first reads of the decoders.
QImage grain(int width, int height, unsigned seed = 5) {
    // The generator is seeded with a fixed number and std::mt19937 is the same on every platform,
    // so a size and seed always give the same picture. Tests that need two pictures which cannot
    // be confused pass another seed as well as another size.
    QImage image(width, height, QImage::Format_RGB888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < 3 * width; ++x) {
            // A slope of one step a sample and three a row, plus noise from 0 to 63, wrapped to a
            // byte. At x = 250, y = 2 and noise 10 the sum is 266, which is stored as 10.
            row[x] = uchar((x + 3 * y + int(random() % 64)) & 0xFF);
        }
    }
    return image;
}

QByteArray progressiveJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // This has to be set before write(), which encodes the whole picture in one call. The file
    // then holds several scans that each refine the full height, instead of one scan from top to
    // bottom.
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// A load asked to hand over its first rows: what it handed over, and when.
struct FirstRows {
    // Pass this member to loadPicture, not a copy of it: the callback below reads the row count
    // from here, and the tests read it again after the load.
    PictureLoadProgress progress;
    int calls = 0;
    int rowsIn = 0;
    QImage copy; // the rows handed over, as they were at that moment
    // Kept only to be compared with the address of the finished picture's pixels; it is not read
    // through.
    const uchar* bits = nullptr;
    std::function<void()> then; // run on the loading thread after the hand-over

    // The callback captures this, so a FirstRows has to stay where it was built until the load has
    // returned.
    explicit FirstRows(int rows) {
        progress.firstRows = rows;
        progress.firstPart = [this](const QImage& picture) {
            ++calls;
            // The count is read before the pixels. The acquire order keeps the reads of the copy
            // below from moving ahead of it, so only rows already counted are copied.
            rowsIn = progress.rowsIn.load(std::memory_order_acquire);
            // QImage::copy makes a deep copy. A plain assignment would share the pixels with the
            // loader's picture, and a row changed later could go unnoticed.
            copy = picture.copy(0, 0, picture.width(), rowsIn);
            // constBits() does not detach, whereas bits() on a shared image could, and would then
            // give the address of a new copy.
            bits = picture.constBits();
            if (then) {
                // Runs after the recording is complete, so whatever it does to the file or to the
                // stop flag cannot alter what was recorded.
                then();
            }
        };
    }
};

// Whether the rows handed over are those of the picture in the end.
QString sameRows(const FirstRows& first, const QImage& whole) {
    // The address shows that the picture is the very one handed over, not an equal one decoded
    // again. If nothing was handed over, the copy has width 0 and fails here too.
    if (first.copy.width() != whole.width() || first.bits != whole.constBits()) {
        return "another picture came back than the one handed over";
    }
    for (int y = 0; y < first.copy.height(); ++y) {
        // Whole lines are compared, padding included. The pictures compared here are 300 pixels
        // wide, so a line takes 300, 900 or 1200 bytes at 8, 24 or 32 bits; all are multiples of
        // four and leave no padding.
        if (std::memcmp(first.copy.constScanLine(y), whole.constScanLine(y),
                        size_t(first.copy.bytesPerLine())) != 0) {
            return QString("row %1 changed after it was handed over").arg(y);
        }
    }
    return {};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot of the same name ending in _data first, to
// fill its table. A new pair only has to be declared here to be run, and each row of the table is
// one run of the test.
class PictureImportTest : public QObject {
    Q_OBJECT
private slots:
    void loads_data();
    void loads();
    void turnsUprightByOrientationTag_data();
    void turnsUprightByOrientationTag();
    void loadsA600DpiA3Scan();
    void loadsAJpegWithStrayBytesBeforeItsEnd();
    void stopsWhenAsked_data();
    void stopsWhenAsked();
    void failsWithAMessageNamingTheFile_data();
    void failsWithAMessageNamingTheFile();
    void handsOverTheFirstRows_data();
    void handsOverTheFirstRows();
    void cutOffFileHandsOverNothing_data();
    void cutOffFileHandsOverNothing();
    void damageAfterTheFirstRows_data();
    void damageAfterTheFirstRows();
    void damagedPngOfAScan_data();
    void damagedPngOfAScan();
    void rewrittenAfterTheFirstRows_data();
    void rewrittenAfterTheFirstRows();
    void rewrittenUnderEveryLoad_data();
    void rewrittenUnderEveryLoad();

private:
    // One folder for all tests, removed with its contents when the object goes. Rows therefore use
    // file names of their own; a leftover file of the same name would make mkdir or mkfifo fail.
    QTemporaryDir dir_;
};

void PictureImportTest::loads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("pixels"); // the chart as written
    // The depth of the loaded picture, not of the file: a chart written with 32 bits a pixel but
    // no transparency comes back with 24, and 16-bit grey comes back with 8.
    QTest::addColumn<int>("bitsHeld");          // three bytes for colour, one for grey
    const auto colour = QImage::Format_RGB32;
    const auto grey = QImage::Format_Grayscale8;
    QTest::newRow("JPEG") << "chart.jpg" << QByteArray("jpeg") << QSize(64, 48) << colour << 24;
    QTest::newRow("grey JPEG") << "grey.jpg" << QByteArray("jpeg") << QSize(64, 48) << grey << 8;
    QTest::newRow("BMP") << "chart.bmp" << QByteArray("bmp") << QSize(30, 20) << colour << 24;
    QTest::newRow("GIF") << "chart.gif" << QByteArray("gif") << QSize(17, 9) << colour << 24;
    QTest::newRow("PNG, not in the filter")
        << "chart.png" << QByteArray("png") << QSize(900, 800) << colour << 24;
    QTest::newRow("grey PNG") << "grey.png" << QByteArray("png") << QSize(90, 80) << grey << 8;
    QTest::newRow("16-bit grey PNG, read by Qt's reader")
        << "grey16.png" << QByteArray("png") << QSize(30, 20) << QImage::Format_Grayscale16 << 8;
    QTest::newRow("PNG with transparency")
        << "alpha.png" << QByteArray("png") << QSize(90, 80) << QImage::Format_ARGB32 << 32;
    QTest::newRow("upper-case name")
        << "PHOTO.JPG" << QByteArray("jpeg") << QSize(12, 34) << colour << 24;
    QTest::newRow("PNG named .jpg: the content decides")
        << "disguised.jpg" << QByteArray("png") << QSize(5, 7) << colour << 24;
}

void PictureImportTest::loads() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QImage::Format, pixels);
    QFETCH(int, bitsHeld);
    const QString path = dir_.filePath(name);
    // Converting before the encoding decides what kind of file results: grey, 16-bit grey or with
    // an alpha channel. The GIF row does not use this image, because Qt reads GIF but does not
    // write it.
    const QImage written = chart(size.width(), size.height()).convertToFormat(pixels);
    QVERIFY(
        write(path, format == "gif" ? gif(size.width(), size.height()) : encoded(written, format)));
    const PictureLoad load = loadPicture(path);
    // The message argument may be evaluated even when the check holds, so it must not dereference
    // the null pointer that a good load gives.
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    const QImage& image = std::get<QImage>(load);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), bitsHeld);
    // The middle of the left edge has to be dark and the top left corner light, for instance (0,
    // 24) and (0, 0) at 64 by 48. A picture of one even colour fails one of the two, and the wide
    // limits leave room for JPEG's losses.
    QCOMPARE(QColor(image.pixel(0, size.height() / 2)).lightness() < 64, true);
    QCOMPARE(QColor(image.pixel(0, 0)).lightness() > 192, true);
}

void PictureImportTest::turnsUprightByOrientationTag_data() {
    QTest::addColumn<int>("transformation"); // QImageIOHandler::Transformations
    QTest::newRow("none") << int(QImageIOHandler::TransformationNone);
    QTest::newRow("mirrored") << int(QImageIOHandler::TransformationMirror);
    QTest::newRow("upside down") << int(QImageIOHandler::TransformationRotate180);
    QTest::newRow("flipped") << int(QImageIOHandler::TransformationFlip);
    QTest::newRow("mirrored and turned right")
        << int(QImageIOHandler::TransformationFlipAndRotate90);
    QTest::newRow("turned right") << int(QImageIOHandler::TransformationRotate90);
    QTest::newRow("mirrored and turned left")
        << int(QImageIOHandler::TransformationMirrorAndRotate90);
    QTest::newRow("turned left") << int(QImageIOHandler::TransformationRotate270);
}

// Four coloured quarters show where each corner of the picture went; Qt's own reader,
// which applies the tag, is the reference.
void PictureImportTest::turnsUprightByOrientationTag() {
    QFETCH(int, transformation);
    // The number of the transformation is part of the name, so each row writes a file of its own.
    const QString path = dir_.filePath(QString("phone-%1.jpg").arg(transformation));
    QImageWriter writer(path, "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        QSKIP("this Qt's JPEG writer cannot tag an orientation");
    }
    // Twice as wide as high, so that a missed quarter turn already shows in the size: 64 by 32 has
    // to become 32 by 64.
    QImage quarters(64, 32, QImage::Format_RGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The index counts the quarters by rows: (40, 20) gives 2 + 1 = 3, yellow at the
            // bottom right. With four different colours, each of the eight transformations gives
            // another arrangement.
            quarters.setPixelColor(x, y, colours[(y >= 16 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
        }
    }
    writer.setTransformation(QImageIOHandler::Transformations(transformation));
    QVERIFY(writer.write(quarters));
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage expected = reader.read();
    const PictureLoad load = loadPicture(path);
    QVERIFY(errorOf(load) == nullptr);
    const QImage& image = std::get<QImage>(load);
    QCOMPARE(image.size(), expected.size());
    const int w = image.width(), h = image.height();
    // The probes are the centres of the quarters, for instance (16, 8) and (48, 24) at 64 by 32.
    // There they are well away from the borders, where JPEG blurs one colour into the next.
    for (const QPoint probe : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                               QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
        const QColor got = image.pixelColor(probe);
        const QColor want = expected.pixelColor(probe);
        // Up to 23 steps of difference in a channel are accepted, since two decoders may round
        // differently. The colours of any two quarters differ by far more in at least one channel.
        QVERIFY2(std::abs(got.red() - want.red()) < 24 &&
                     std::abs(got.green() - want.green()) < 24 &&
                     std::abs(got.blue() - want.blue()) < 24,
                 qPrintable(QString("at %1,%2: %3, Qt's reader %4")
                                .arg(probe.x())
                                .arg(probe.y())
                                .arg(got.name(), want.name())));
    }
}

void PictureImportTest::loadsA600DpiA3Scan() {
    const QString path = dir_.filePath("a3-600dpi.jpg");
    {
        // About 69.6 million pixels, so one byte each makes 70 MB. The block around it releases
        // this source image before the load allocates its own.
        QImage scan(7016, 9921, QImage::Format_Grayscale8);
        scan.fill(255);
        QVERIFY(scan.save(path, "jpeg", 50));
    }
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    QCOMPARE(std::get<QImage>(load).size(), QSize(7016, 9921));
    // The format matters here as well as the size: held as colour at three bytes a pixel, the same
    // scan would take three times the memory.
    QCOMPARE(std::get<QImage>(load).format(), QImage::Format_Grayscale8);
}

// Some cameras leave stray bytes before the end marker; the decoder warns, and the picture is
// whole all the same.
void PictureImportTest::loadsAJpegWithStrayBytesBeforeItsEnd() {
    const QByteArray jpeg = encoded(chart(200, 150), "jpeg");
    const QString path = dir_.filePath("camera.jpg");
    // The last two bytes are the end marker. They are taken off, three zero bytes put in their
    // place, and the marker added again, so the file is still complete in structure.
    QVERIFY(write(path, jpeg.left(jpeg.size() - 2) + QByteArray(3, '\0') + jpeg.right(2)));
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    QCOMPARE(std::get<QImage>(load).size(), QSize(200, 150));
}

void PictureImportTest::stopsWhenAsked_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("JPEG") << "stop.jpg" << QByteArray("jpeg");
    QTest::newRow("PNG") << "stop.png" << QByteArray("png");
    QTest::newRow("BMP") << "stop.bmp" << QByteArray("bmp");
}

void PictureImportTest::stopsWhenAsked() {
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, encoded(chart(300, 200), format)));
    PictureLoadProgress progress;
    // Set before the load starts, so the outcome does not depend on timing. No first rows are
    // asked for, and the message therefore names no row count, unlike that of a load stopped after
    // its hand-over.
    progress.stop = true;
    const PictureLoad load = loadPicture(path, progress);
    QVERIFY(errorOf(load) != nullptr);
    QCOMPARE(*errorOf(load),
             QString("Loading \u201c%1\u201d was stopped.").arg(QDir::toNativeSeparators(path)));
}

void PictureImportTest::failsWithAMessageNamingTheFile_data() {
    QTest::addColumn<QString>("name");
    // "<none>": no such file; "<dir>": a folder; "<fifo>": a named pipe; "<link to fifo>": a
    // symbolic link to one; "<as is>": the name is an absolute path outside the test's folder
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // %1 is the file's path; 3 bytes a pixel held

    const QByteArray jpeg = encoded(chart(200, 150), "jpeg");
    const QByteArray png = encoded(chart(200, 150), "png");
    const QByteArray bmp = encoded(chart(200, 150), "bmp");
    QTest::newRow("missing") << "gone.jpg" << QByteArray("<none>")
                             << QString("\u201c%1\u201d does not exist.");
    QTest::newRow("folder") << "folder.jpg" << QByteArray("<dir>")
                            << QString("\u201c%1\u201d is a folder, not a picture.");
    QTest::newRow("named pipe") << "pipe.jpg" << QByteArray("<fifo>")
                                << QString("\u201c%1\u201d is a named pipe, not a picture file.");
    QTest::newRow("link to a named pipe")
        << "link.jpg" << QByteArray("<link to fifo>")
        << QString("\u201c%1\u201d is a named pipe, not a picture file.");
    QTest::newRow("endless device") << "/dev/zero" << QByteArray("<as is>")
                                    << QString("\u201c%1\u201d is a device, not a picture file.");
    QTest::newRow("random device") << "/dev/urandom" << QByteArray("<as is>")
                                   << QString("\u201c%1\u201d is a device, not a picture file.");
    QTest::newRow("empty") << "empty.jpg" << QByteArray() << QString("\u201c%1\u201d is empty.");
    QTest::newRow("text") << "notes.gif" << QByteArray("x\ty\n1\t2\n")
                          << QString(
                                 "\u201c%1\u201d is not a picture in a format Quillmark reads.");
    QTest::newRow("unsupported format")
        << "drawing.bmp" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n")
        << QString("\u201c%1\u201d is not a picture in a format Quillmark reads.");
    QByteArray corrupt = jpeg;
    // The loop leaves the last two bytes alone, so the file still ends in its end marker and is
    // damaged rather than cut short.
    for (qsizetype i = 200; i < corrupt.size() - 2; ++i) {
        corrupt[i] = char(0xFF); // markers everywhere past the headers
    }
    QTest::newRow("corrupt JPEG") << "corrupt.jpg" << corrupt << QString();
    QTest::newRow("truncated JPEG")
        << "cut.jpg" << jpeg.left(jpeg.size() / 2)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    QTest::newRow("JPEG without its end marker")
        << "no-end.jpg" << jpeg.left(jpeg.size() - 2)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    // The decoder reports only its first warning, here the stray bytes, not the early end.
    const qsizetype scan = jpeg.indexOf("\xff\xda");
    // The zero bytes go in just before the marker that starts the scan, and only the first half of
    // what follows is kept. The early end must be reported although a harmless warning came before
    // it.
    QTest::newRow("truncated JPEG with stray bytes before its scan")
        << "stray-cut.jpg"
        << jpeg.left(scan) + QByteArray(3, '\0') + jpeg.mid(scan, (jpeg.size() - scan) / 2)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << QString();
    // The length is given because the text contains a zero byte, at which a plain C string would
    // end: 7 bytes of keyword, the zero and 7 of text make 15.
    const QByteArray textFirst = pngFile(pngHeader(40, 30, 8, 2), deflated(pngRows(40, 30, 3)),
                                         pngChunk("tEXt", QByteArray("Comment\0a chart", 15)));
    // The cut keeps the four letters of the chunk's type and six of its 15 bytes of text. The
    // header is whole, but the file ends before any picture data begins.
    QTest::newRow("PNG cut before its picture data")
        << "cut-before-data.png" << textFirst.left(textFirst.indexOf("tEXt") + 10)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    QTest::newRow("truncated BMP") << "cut.bmp" << bmp.left(bmp.size() / 2) << QString();
    // A BMP starts with a file header of 14 bytes and an information header of usually 40, so 32
    // bytes end inside the second.
    QTest::newRow("BMP cut inside its header")
        << "cut-header.bmp" << bmp.left(32)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    const QByteArray gifBytes = gif(200, 150);
    QTest::newRow("truncated GIF") << "cut.gif" << gifBytes.left(gifBytes.size() / 2) << QString();
    QTest::newRow("BMP header claiming an endless picture")
        << "endless.bmp" << bmpClaimingAnEndlessPicture()
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    // The figure follows from three bytes a pixel: 30000 x 30000 x 3 is 2,700,000,000 bytes, and
    // divided by 1,048,576 that rounds to 2575 MB.
    QTest::newRow("beyond the memory limit")
        << "huge.png" << hugePng()
        << QString("\u201c%1\u201d is 30000 \u00d7 30000 pixels, which needs 2575 MB of memory; "
                   "pictures up to 1024 MB can be shown.");
}

// An empty expected message accepts the decoder's own reason after the file's name.
void PictureImportTest::failsWithAMessageNamingTheFile() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // The device rows name real paths, so nothing is created for them and they must not be placed
    // under the temporary folder.
    const QString path = content == "<as is>" ? name : dir_.filePath(name);
    if (content == "<dir>") {
        QVERIFY(QDir(dir_.path()).mkdir(name));
    } else if (content == "<fifo>" || content == "<link to fifo>") {
        const QString fifo = content == "<fifo>" ? path : dir_.filePath(name + ".fifo");
        // Nothing opens the pipe for writing, so a loader that simply opened it for reading would
        // block and hang the test. The kind of file has to be found out before that.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // For the pipe itself the two paths are equal and no link is made. For the link row the
        // pipe is created beside it with .fifo added to the name.
        QVERIFY(fifo == path || QFile::link(fifo, path));
    } else if (content != "<none>" && content != "<as is>") {
        // An empty content still creates a file, of no bytes, which is a different case from the
        // missing one.
        QVERIFY(write(path, content));
    }
    const PictureLoad load = loadPicture(path);
    const QString* error = errorOf(load);
    QVERIFY2(error != nullptr, "a picture came back");
    const QString shownPath = QDir::toNativeSeparators(path);
    if (message.isEmpty()) {
        QVERIFY2(error->startsWith(QString("\u201c%1\u201d could not be read: ").arg(shownPath)),
                 qPrintable(*error));
    } else {
        QCOMPARE(*error, message.arg(shownPath));
    }
}

void PictureImportTest::handsOverTheFirstRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("handsOver"); // of a picture 400 rows high, 50 rows first
    const QImage picture = grain(300, 400);
    QTest::newRow("JPEG") << "first.jpg" << encoded(picture, "jpeg") << true;
    QTest::newRow("progressive JPEG") << "progressive.jpg" << progressiveJpeg(picture) << true;
    QTest::newRow("grey JPEG") << "first-grey.jpg"
                               << encoded(picture.convertToFormat(QImage::Format_Grayscale8),
                                          "jpeg")
                               << true;
    QTest::newRow("PNG") << "first.png" << encoded(picture, "png") << true;
    QTest::newRow("PNG with transparency")
        << "first-alpha.png" << encoded(picture.convertToFormat(QImage::Format_ARGB32), "png")
        << true;
    // Bytes after the end, as some cameras write them: the end is found by the walk.
    QTest::newRow("JPEG with bytes after its end")
        << "trailing.jpg" << encoded(picture, "jpeg") + QByteArray(100, '\0') << true;
    QTest::newRow("PNG with bytes after its end")
        << "trailing.png" << encoded(picture, "png") + QByteArray(100, '\0') << true;
    // The picture has to be taller than the rows asked for: at 50 of 50 there is no rest to wait
    // for, and no early hand-over takes place.
    QTest::newRow("JPEG no taller than the rows shown")
        << "low.jpg" << encoded(grain(300, 50), "jpeg") << false;
    QTest::newRow("BMP, read whole by Qt's reader")
        << "first.bmp" << encoded(picture, "bmp") << false;
    QTest::newRow("GIF, read whole by Qt's reader") << "first.gif" << gif(300, 400) << false;
    // An orientation tag of its own: Qt's writer turns the pixels instead of tagging them.
    const QByteArray plain = encoded(picture, "jpeg");
    // The literal is split after \x22 because a hex escape takes in every hex digit that follows,
    // and the E of Exif is one. The segment's length, 0x22 or 34, counts itself but not the
    // marker's two bytes, hence 36 in all. Its single entry sets orientation 6, a quarter turn.
    const QByteArray exif("\xff\xe1\x00\x22"
                          "Exif\0\0"
                          "MM\x00\x2a\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
                          36);
    // The segment goes directly after the two bytes of the start marker, ahead of everything else
    // in the file.
    const QByteArray turned = plain.left(2) + exif + plain.mid(2);
    QTest::newRow("JPEG turned upright after its decode") << "turned.jpg" << turned << false;
}

// The rows handed over are final: the picture in the end is the same image, those rows
// unchanged.
void PictureImportTest::handsOverTheFirstRows() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, handsOver);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, content));
    FirstRows first(50);
    const PictureLoad load = loadPicture(path, first.progress);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    const QImage& whole = std::get<QImage>(load);
    // Exactly one call, not one for each further batch of rows, and none for pictures that are
    // read whole or turned after the decode.
    QCOMPARE(first.calls, handsOver ? 1 : 0);
    if (handsOver) {
        // The loader may have more rows ready than were asked for, but a count equal to the full
        // height would mean that the hand-over came only at the end.
        QVERIFY2(first.rowsIn >= 50 && first.rowsIn < whole.height(),
                 qPrintable(QString::number(first.rowsIn)));
        const QString changed = sameRows(first, whole);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QCOMPARE(first.progress.rowsIn.load(), whole.height());
    }
}

void PictureImportTest::cutOffFileHandsOverNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    const QByteArray jpeg = encoded(grain(300, 400), "jpeg");
    const QByteArray png = encoded(grain(300, 400), "png");
    QTest::newRow("JPEG cut at three quarters") << "cut-late.jpg" << jpeg.left(jpeg.size() * 3 / 4);
    QTest::newRow("JPEG without its end marker") << "no-end-late.jpg" << jpeg.left(jpeg.size() - 2);
    // The length of the cut comes from the ordinary JPEG of the same picture. It only has to be
    // below the progressive file's own size, which is why half is taken.
    QTest::newRow("progressive JPEG cut")
        << "cut-progressive.jpg" << progressiveJpeg(grain(300, 400)).left(jpeg.size() / 2);
    QTest::newRow("PNG cut at three quarters") << "cut-late.png" << png.left(png.size() * 3 / 4);
    // The end chunk carries no data and is 12 bytes long: four each for length, type and checksum.
    // All the picture data is still there, yet the file counts as cut off.
    QTest::newRow("PNG without its end chunk") << "no-end.png" << png.left(png.size() - 12);
    QTest::newRow("JPEG cut, with bytes after the cut")
        << "cut-padded.jpg" << jpeg.left(jpeg.size() / 2) + QByteArray(100, '\0');
}

// The structure is walked to its end before any row goes out, so a cut-off file hands over
// nothing and the window keeps the picture it has.
void PictureImportTest::cutOffFileHandsOverNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, content));
    FirstRows first(50);
    const PictureLoad load = loadPicture(path, first.progress);
    // Checked ahead of the error, because a load that showed rows and failed afterwards would also
    // end with an error.
    QCOMPARE(first.calls, 0);
    QVERIFY(errorOf(load) != nullptr);
    QCOMPARE(*errorOf(load),
             QString("\u201c%1\u201d could not be read: the file ends before the picture does.")
                 .arg(QDir::toNativeSeparators(path)));
}

void PictureImportTest::damageAfterTheFirstRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // the decoder's words
    // An end-of-image marker in the middle of the scan: the structure ends there, whole.
    QByteArray jpeg = encoded(grain(300, 400), "jpeg");
    // Two bytes are replaced by two, so the size stays the same. What follows the new end marker
    // becomes bytes after the end, which the walk through the structure accepts, and the fault
    // shows only in the decode.
    jpeg.replace(jpeg.size() * 3 / 4, 2, "\xff\xd9");
    QTest::newRow("JPEG whose scan stops early")
        << "damaged.jpg" << jpeg << "Corrupt JPEG data: premature end of data segment";
    // A byte of the compressed data flipped: its chunk's checksum no longer matches.
    QByteArray png = encoded(grain(300, 400), "png");
    // XOR with a value other than zero changes the byte whatever it was, so the damage does not
    // depend on how the picture was compressed.
    png[png.size() * 3 / 4] = char(png[png.size() * 3 / 4] ^ 0x55);
    QTest::newRow("PNG with a damaged chunk") << "damaged.png" << png << QString();
}

// Damage found after the first rows were handed over ends the load with a text that says
// where the picture stops; the rows handed over are left as they were.
void PictureImportTest::damageAfterTheFirstRows() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, content));
    FirstRows first(50);
    const PictureLoad load = loadPicture(path, first.progress);
    QCOMPARE(first.calls, 1);
    QVERIFY(errorOf(load) != nullptr);
    const int rowsIn = first.progress.rowsIn;
    // The decode goes on after the hand-over, so the count may have grown since, but it must stay
    // short of the 400 rows of the picture.
    QVERIFY2(rowsIn >= first.rowsIn && rowsIn < 400, qPrintable(QString::number(rowsIn)));
    const QString start = QString("\u201c%1\u201d is damaged after row %2: ")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(rowsIn);
    QVERIFY2(errorOf(load)->startsWith(start), qPrintable(*errorOf(load)));
    if (!reason.isEmpty()) {
        QCOMPARE(*errorOf(load), start + reason + ".");
    }
}

void PictureImportTest::damagedPngOfAScan_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("stop");       // asked to stop once the first rows are out
    QTest::addColumn<QString>("message"); // %1 the file, %2 the rows shown; empty: it loads
    // Random samples, so that the file is as large as a scan's and its checksums are verified
    // beside the decode.
    const QByteArray header = pngHeader(2000, 1500, 8, 2);
    const QByteArray stream = deflated(pngRows(2000, 1500, 3));
    const QByteArray whole = pngFile(header, stream);
    // The arg() calls below fill the lowest placeholder first and put %1, and %2 where there is
    // one, back as themselves. Only %3 receives its text, and the test fills in the path and the
    // row count later.
    const QString unread = "\u201c%1\u201d could not be read: %3.";
    const QString damaged = "\u201c%1\u201d is damaged after row %2: %3.";
    QTest::newRow("whole") << whole << false << QString();
    QTest::newRow("header's checksum wrong")
        << withWrongChecksum(whole, 0) << false << unread.arg("%1", "invalid chunk checksum");
    QTest::newRow("a data chunk's checksum wrong near the start")
        << withWrongChecksum(whole, 2) << false << unread.arg("%1", "invalid chunk checksum");
    // Negative numbers count chunks from the end: -1 is the end chunk, -2 the last data chunk, -3
    // the one before it. A wrong checksum in either of the last two still lets the picture load.
    QTest::newRow("a data chunk's checksum wrong near the end")
        << withWrongChecksum(whole, -3) << false
        << damaged.arg("%1", "%2", "invalid chunk checksum");
    QTest::newRow("the last data chunk's checksum wrong")
        << withWrongChecksum(whole, -2) << false << QString();
    QTest::newRow("the end chunk's checksum wrong")
        << withWrongChecksum(whole, -1) << false << QString();
    QByteArray wrongCheck = stream;
    // The compressed stream ends in a check value over the unpacked bytes. The bit is flipped
    // before pngFile wraps the stream in chunks, so the fault lies inside the data and not in a
    // chunk's checksum.
    wrongCheck[wrongCheck.size() - 1] = char(wrongCheck[wrongCheck.size() - 1] ^ 0x01);
    QTest::newRow("check value wrong")
        << pngFile(header, wrongCheck) << false << damaged.arg("%1", "%2", "IDAT stream error");
    QTest::newRow("stream cut short") << pngFile(header, stream.left(stream.size() * 15 / 16))
                                      << false << damaged.arg("%1", "%2", "IDAT stream too short");
    QTest::newRow("stopped after the first rows")
        << whole << true << QString("Loading \u201c%1\u201d was stopped after %2 rows.");
}

// A large PNG damaged in each way its checksums find: the same outcome as with the checks in
// the decoder, the rows shown before the damage kept; a whole one loads to its last sample.
void PictureImportTest::damagedPngOfAScan() {
    QFETCH(QByteArray, content);
    QFETCH(bool, stop);
    QFETCH(QString, message);
    // Guards the point of the test: a file below this size would not have its checksums verified
    // beside the decode, and the rows would pass or fail for another reason.
    QVERIFY(content.size() >= kPngChecksBesideFrom);
    const QString path = dir_.filePath("scan.png");
    QVERIFY(write(path, content));
    FirstRows first(50);
    if (stop) {
        // Runs on the loading thread inside the hand-over, so the request is in place before the
        // load goes on, and the first rows are certain to be out.
        first.then = [&] { first.progress.stop = true; };
    }
    const PictureLoad load = loadPicture(path, first.progress);
    if (message.isEmpty()) {
        QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
        const QImage& image = std::get<QImage>(load);
        QCOMPARE(image.format(), QImage::Format_RGB888);
        const QByteArray rows = pngRows(2000, 1500, 3);
        for (int y = 0; y < image.height(); ++y) {
            const QByteArray row(reinterpret_cast<const char*>(image.constScanLine(y)), 6000);
            // Each row of the source has a filter byte ahead of its 2000 x 3 samples, 6001 bytes
            // in all. Row 2 is therefore taken from offset 2 x 6001 + 1 = 12003.
            QVERIFY2(row == rows.mid(qsizetype(y) * 6001 + 1, 6000),
                     qPrintable(QString("row %1 differs").arg(y)));
        }
        QCOMPARE(first.calls, 1);
        return;
    }
    QVERIFY(errorOf(load) != nullptr);
    // Rows in the text only once the first rows were shown.
    const bool shown = message.contains("%2");
    message = message.arg(QDir::toNativeSeparators(path));
    QCOMPARE(*errorOf(load), shown ? message.arg(first.progress.rowsIn.load()) : message);
    QCOMPARE(first.calls, shown ? 1 : 0);
}

void PictureImportTest::rewrittenAfterTheFirstRows_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("other");
    QTest::newRow("JPEG") << "rewritten.jpg" << encoded(grain(1000, 1500), "jpeg")
                          << encoded(grain(900, 1400, 9), "jpeg");
    QTest::newRow("PNG") << "rewritten.png" << encoded(grain(600, 800), "png")
                         << encoded(grain(500, 700, 9), "png");
    QTest::newRow("PNG of a scan, its checksums verified beside its decode")
        << "rewritten-scan.png"
        << pngFile(pngHeader(2000, 1500, 8, 2), deflated(pngRows(2000, 1500, 3)))
        << encoded(grain(500, 700, 9), "png");
}

// Another picture copied over the file while its rest loads, as `cp other.jpg chart.jpg`
// does it: the file cut to nothing, then written again.
void PictureImportTest::rewrittenAfterTheFirstRows() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, other);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, content));
    FirstRows first(50);
    bool rewritten = false;
    // The load waits inside the callback while the file is replaced, so the change falls between
    // the first rows and the rest on every run. The flag shows both that the callback ran and that
    // the write succeeded.
    first.then = [&] { rewritten = write(path, other); };
    const PictureLoad load = loadPicture(path, first.progress);
    QVERIFY(rewritten);
    QCOMPARE(first.calls, 1);
    QVERIFY(errorOf(load) != nullptr);
    // The change of the file has to be recognised as such. Reported as damage, it would send the
    // user looking for a fault in a file that is whole.
    QCOMPARE(*errorOf(load),
             QString("\u201c%1\u201d changed while it was read; the picture shows its first %2 "
                     "rows only.")
                 .arg(QDir::toNativeSeparators(path))
                 .arg(first.progress.rowsIn.load()));
}

void PictureImportTest::rewrittenUnderEveryLoad_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("one");
    QTest::addColumn<QByteArray>("other"); // of another size, so that every change shows
    QTest::newRow("JPEG") << "busy.jpg" << encoded(grain(1200, 900), "jpeg")
                          << encoded(grain(1100, 800, 9), "jpeg");
    QTest::newRow("PNG") << "busy.png" << encoded(grain(800, 600), "png")
                         << encoded(grain(700, 500, 9), "png");
    QTest::newRow("BMP") << "busy.bmp" << encoded(grain(1200, 900), "bmp")
                         << encoded(grain(1100, 800, 9), "bmp");
    QTest::newRow("GIF") << "busy.gif" << gif(1200, 900) << gif(1100, 800);
    QTest::newRow("PNG of a scan, its checksums verified beside its decode")
        << "busy-scan.png" << pngFile(pngHeader(2000, 1500, 8, 2), deflated(pngRows(2000, 1500, 3)))
        << pngFile(pngHeader(2100, 1400, 8, 2), deflated(pngRows(2100, 1400, 3, false, 9)));
}

// While one picture after the other is copied over the file, every load gives one of the two
// pictures exactly, or a message that names the file: never a signal, never a mixture.
void PictureImportTest::rewrittenUnderEveryLoad() {
    QFETCH(QString, name);
    QFETCH(QByteArray, one);
    QFETCH(QByteArray, other);
    const QString path = dir_.filePath(name);
    QVERIFY(write(path, one));
    // The references are loaded by the same loader while the file is at rest. JPEG loses detail,
    // so comparing with the images before encoding would never match exactly.
    const PictureLoad first = loadPicture(path);
    QVERIFY(write(path, other));
    const PictureLoad second = loadPicture(path);
    QVERIFY(errorOf(first) == nullptr && errorOf(second) == nullptr);
    const QImage pictures[2] = {std::get<QImage>(first), std::get<QImage>(second)};

    // Shared by both threads: the test sets it at the end, and the copier reads it before each
    // round and each piece, so it stops soon even in the middle of a file.
    std::atomic<bool> done{false};
    std::thread copier([&] {
        for (int round = 0; !done; ++round) {
            // Written in pieces, as cp does, so that loads meet the file at every stage.
            const QByteArray& bytes = round % 2 ? one : other;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                return;
            }
            // Pieces of 64 KB, each flushed so that it leaves QFile's buffer and reaches the file
            // at once. A load in between sees a file that is empty or partly written.
            for (qsizetype at = 0; at < bytes.size() && !done; at += 65536) {
                file.write(bytes.mid(at, 65536));
                file.flush();
                std::this_thread::yield();
            }
            file.close();
            // A rest of up to 15 ms, so that some loads meet the file whole.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * (round % 4)));
        }
    });
    int pictureCount = 0, messageCount = 0;
    // A failure is noted here instead of being checked in the loop. The check macros return from
    // the function, and destroying the std::thread before it is joined would end the whole
    // program.
    QString wrong;
    for (int load = 0; load < 60 && wrong.isEmpty(); ++load) {
        // Pauses of 0, 1 and 2 ms in turn shift the loads against the copier, so that they start
        // at different stages of its writing.
        std::this_thread::sleep_for(std::chrono::milliseconds(load % 3));
        FirstRows firstRows(100);
        const PictureLoad loaded = loadPicture(path, firstRows.progress);
        if (const QString* error = errorOf(loaded)) {
            ++messageCount;
            // Any message is accepted as long as it begins with the quoted path, since the stage
            // at which the load met the file decides which one is right.
            if (!error->startsWith(
                    QString("\u201c%1\u201d ").arg(QDir::toNativeSeparators(path)))) {
                wrong = *error;
            }
        } else {
            ++pictureCount;
            const QImage& got = std::get<QImage>(loaded);
            // QImage compares size, format and pixels, so a picture with rows from both files
            // equals neither reference.
            if (got != pictures[0] && got != pictures[1]) {
                wrong = QString("load %1 gave a picture of %2 x %3 that is neither")
                            .arg(load)
                            .arg(got.width())
                            .arg(got.height());
            }
        }
    }
    // Set and joined before the result is checked, because QVERIFY2 may leave the function.
    done = true;
    copier.join();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The counts are only logged. How many loads find a whole file depends on timing, so a fixed
    // expectation would fail at random.
    qInfo("%d pictures, %d messages", pictureCount, messageCount);
}

// Supplies main(), which creates the application object and runs the slots. The class is declared
// in a source file, so the moc output has to be included after it for Q_OBJECT to link.
QTEST_MAIN(PictureImportTest)
#include "picture_import_test.moc"
