// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Loading chart pictures: the formats that load, and every way a file can fail to.

#include "generated_pictures.h"
#include "picture_import.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const QString* errorOf(const PictureLoad& load) {
    const auto* failure = std::get_if<PictureLoadError>(&load);
    return failure ? &failure->message : nullptr;
}

} // namespace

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

private:
    QTemporaryDir dir_;
};

void PictureImportTest::loads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("pixels"); // the chart as written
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
    const QImage written = chart(size.width(), size.height()).convertToFormat(pixels);
    QVERIFY(
        write(path, format == "gif" ? gif(size.width(), size.height()) : encoded(written, format)));
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    const QImage& image = std::get<QImage>(load);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.depth(), bitsHeld);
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
    const QString path = dir_.filePath(QString("phone-%1.jpg").arg(transformation));
    QImageWriter writer(path, "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) {
        QSKIP("this Qt's JPEG writer cannot tag an orientation");
    }
    QImage quarters(64, 32, QImage::Format_RGB32);
    const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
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
    for (const QPoint probe : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                               QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)}) {
        const QColor got = image.pixelColor(probe);
        const QColor want = expected.pixelColor(probe);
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
        QImage scan(7016, 9921, QImage::Format_Grayscale8);
        scan.fill(255);
        QVERIFY(scan.save(path, "jpeg", 50));
    }
    const PictureLoad load = loadPicture(path);
    QVERIFY2(errorOf(load) == nullptr, qPrintable(errorOf(load) ? *errorOf(load) : QString()));
    QCOMPARE(std::get<QImage>(load).size(), QSize(7016, 9921));
    QCOMPARE(std::get<QImage>(load).format(), QImage::Format_Grayscale8);
}

// Some cameras leave stray bytes before the end marker; the decoder warns, and the picture is
// whole all the same.
void PictureImportTest::loadsAJpegWithStrayBytesBeforeItsEnd() {
    const QByteArray jpeg = encoded(chart(200, 150), "jpeg");
    const QString path = dir_.filePath("camera.jpg");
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
    QTest::newRow("truncated JPEG with stray bytes before its scan")
        << "stray-cut.jpg"
        << jpeg.left(scan) + QByteArray(3, '\0') + jpeg.mid(scan, (jpeg.size() - scan) / 2)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    QTest::newRow("truncated PNG") << "cut.png" << png.left(png.size() / 2) << QString();
    QTest::newRow("truncated BMP") << "cut.bmp" << bmp.left(bmp.size() / 2) << QString();
    QTest::newRow("BMP cut inside its header")
        << "cut-header.bmp" << bmp.left(32)
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
    const QByteArray gifBytes = gif(200, 150);
    QTest::newRow("truncated GIF") << "cut.gif" << gifBytes.left(gifBytes.size() / 2) << QString();
    QTest::newRow("BMP header claiming an endless picture")
        << "endless.bmp" << bmpClaimingAnEndlessPicture()
        << QString("\u201c%1\u201d could not be read: the file ends before the picture does.");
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
    const QString path = content == "<as is>" ? name : dir_.filePath(name);
    if (content == "<dir>") {
        QVERIFY(QDir(dir_.path()).mkdir(name));
    } else if (content == "<fifo>" || content == "<link to fifo>") {
        const QString fifo = content == "<fifo>" ? path : dir_.filePath(name + ".fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(fifo == path || QFile::link(fifo, path));
    } else if (content != "<none>" && content != "<as is>") {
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

QTEST_MAIN(PictureImportTest)
#include "picture_import_test.moc"
