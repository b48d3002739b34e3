// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The rows of plain PNGs decoded by the decoder's own inflate and filters: every whole file
// gives libspng's picture to the byte, and every damaged one libspng's own failure, the rows
// handed out before it left as they were.

#include "picture_file.h"
#include "png_decoder.h"
#include "png_fixtures.h"
#include "png_plain_rows.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>

#include <cstdlib>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// A picture's samples, smooth enough for every filter to matter and with noise in them.
QByteArray samples(int width, int height, int bytesPerPixel, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * bytesPerPixel; ++x) {
            out += char((x * 3 + y * 5 + int(random() % 9)) & 0xFF);
        }
    }
    return out;
}

int paethOf(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The samples as a PNG's data holds them: each row led by its filter, filterOf(row), and
// filtered by it against the row above.
QByteArray filtered(const QByteArray& pixels, int width, int height, int bytesPerPixel,
                    const std::function<int(int)>& filterOf) {
    const int rowBytes = width * bytesPerPixel;
    QByteArray out;
    for (int y = 0; y < height; ++y) {
        const int filter = filterOf(y);
        out += char(filter);
        for (int i = 0; i < rowBytes; ++i) {
            const auto at = [&](int row, int column) {
                return row < 0 || column < 0 ? 0 : int(uchar(pixels[row * rowBytes + column]));
            };
            const int a = at(y, i - bytesPerPixel), b = at(y - 1, i),
                      c = at(y - 1, i - bytesPerPixel);
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paethOf(a, b, c)
                                                : 0;
            out += char((at(y, i) - predicted) & 0xFF);
        }
    }
    return out;
}

QByteArray deflatedAt(const QByteArray& bytes, int level) {
    QByteArray out(qsizetype(compressBound(uLong(bytes.size()))), '\0');
    uLongf length = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &length,
              reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), level);
    out.truncate(qsizetype(length));
    return out;
}

// A plain PNG of those samples, every row with the filter given.
QByteArray plainPng(int width, int height, int colourType, const std::function<int(int)>& filterOf,
                    int level = 6, qsizetype chunkBytes = 8192, const QByteArray& chunks = {}) {
    const int bytesPerPixel = colourType == 2 ? 3 : 1;
    const QByteArray rows = filtered(samples(width, height, bytesPerPixel, unsigned(width)), width,
                                     height, bytesPerPixel, filterOf);
    return pngFile(pngHeader(width, height, 8, colourType), deflatedAt(rows, level), chunks,
                   chunkBytes);
}

// The pixels of a row, without the padding after them.
QByteArray rowOf(const QImage& image, int y) {
    return QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)),
                      qsizetype(image.width()) * image.depth() / 8);
}

// Follows a decode as the load would: each row's bytes as they were when the rows up to it
// were told, and, once the decoder no longer needs them, the rows told overwritten, so that
// any later write of the decoder to them shows.
class HandOutWatch : public DecodeWatch {
public:
    explicit HandOutWatch(bool overwrite) : overwrite_(overwrite) {}
    void begin(const QImage& picture, bool) override {
        picture_ = picture;
        ++begins;
    }
    // A decode that libspng takes over tells again of rows told already; never of fewer.
    std::optional<DecodeFailure> written(int rows, int) override {
        fewer = fewer || (!told.isEmpty() && rows < told.last());
        if (told.isEmpty() || rows != told.last()) {
            told.append(rows);
        }
        for (int y = int(handedOut.size()); y < rows; ++y) {
            handedOut.append(row(y));
        }
        // The row just above the next is still the decoder's to read.
        for (; overwrite_ && overwritten < rows - 1; ++overwritten) {
            uchar* bytes = const_cast<uchar*>(picture_.constScanLine(overwritten));
            std::memset(bytes, kMark, size_t(picture_.bytesPerLine()));
        }
        return std::nullopt;
    }
    QByteArray row(int y) const { return rowOf(picture_, y); }
    bool overwrittenStayed() const {
        for (int y = 0; y < overwritten; ++y) {
            if (row(y) != QByteArray(row(y).size(), char(kMark))) {
                return false;
            }
        }
        return true;
    }

    static constexpr uchar kMark = 0xA5;
    int begins = 0; // told of the picture once, as libspng's decode tells it
    QList<int> told;
    bool fewer = false;
    QList<QByteArray> handedOut;
    int overwritten = 0;

private:
    bool overwrite_;
    QImage picture_;
};

struct Outcome {
    QString text; // the picture's size and format, or the fault and its reason
    QImage image;
};

Outcome outcomeOf(const Decoded& decoded) {
    if (const auto* image = std::get_if<QImage>(&decoded)) {
        return {QString("picture %1 x %2, format %3")
                    .arg(image->width())
                    .arg(image->height())
                    .arg(int(image->format())),
                *image};
    }
    if (const auto* failed = std::get_if<DecodeFailure>(&decoded)) {
        return {QString("fault %1: %2").arg(int(failed->fault)).arg(failed->reason), {}};
    }
    return {"left to Qt's reader", {}};
}

PictureFile opened(const QString& path) {
    return PictureFile(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
}

} // namespace

class PngPlainRowsTest : public QObject {
    Q_OBJECT
private slots:
    void givesLibspngsOutcome_data();
    void givesLibspngsOutcome();

private:
    QTemporaryDir dir_;
};

void PngPlainRowsTest::givesLibspngsOutcome_data() {
    QTest::addColumn<QByteArray>("content");
    // How the rows decoded here end: whole, or given up; or "not theirs" where libspng refuses
    // the file before its data (they are not decoded here then).
    QTest::addColumn<QString>("rows");

    const QString wholeRows = "whole", givenUp = "given up";
    const auto every = [](int filter) { return [filter](int) { return filter; }; };
    const auto mixed = [](int y) { return (y * 7 + 3) % 5; };
    const char* const names[5] = {"none", "sub", "up", "average", "Paeth"};
    for (int filter = 0; filter < 5; ++filter) {
        QTest::addRow("RGB, %s, compressed", names[filter])
            << plainPng(333, 41, 2, every(filter)) << wholeRows;
        QTest::addRow("RGB, %s, stored", names[filter])
            << plainPng(333, 41, 2, every(filter), 0) << wholeRows;
        QTest::addRow("grey, %s", names[filter]) << plainPng(77, 41, 0, every(filter)) << wholeRows;
    }
    QTest::newRow("RGB, mixed, one byte wide chunks")
        << plainPng(31, 19, 2, mixed, 6, 1) << wholeRows;
    QTest::newRow("grey, mixed, stored in chunks of 1000")
        << plainPng(1001, 70, 0, mixed, 0, 1000) << wholeRows;
    QTest::newRow("one pixel wide") << plainPng(1, 33, 2, mixed) << wholeRows;
    QTest::newRow("one row") << plainPng(257, 1, 0, every(4)) << wholeRows;
    QTest::newRow("Qt's writer, RGB") << encoded(chart(517, 300), "png") << wholeRows;
    QTest::newRow("Qt's writer, grey")
        << encoded(chart(517, 300).convertToFormat(QImage::Format_Grayscale8), "png") << wholeRows;
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0chart", 13));
    QTest::newRow("a text chunk before the data")
        << plainPng(200, 60, 2, mixed, 6, 8192, text) << wholeRows;
    // libspng leaves them to the caller unless asked to apply them.
    const QByteArray gammaAndBits =
        pngChunk("gAMA", bigEndian(45455)) + pngChunk("sBIT", QByteArray(3, char(5)));
    QTest::newRow("gamma and significant bits given")
        << plainPng(200, 60, 2, mixed, 6, 8192, gammaAndBits) << wholeRows;
    QByteArray colours;
    for (int i = 0; i < 16 * 3; ++i) {
        colours += char(i * 5);
    }
    const QByteArray palette = pngChunk("PLTE", colours);
    QTest::newRow("RGB with a suggested palette")
        << plainPng(200, 60, 2, mixed, 6, 8192, palette) << wholeRows;
    // libspng lets it by, unused.
    QTest::newRow("grey with a palette")
        << plainPng(200, 60, 0, mixed, 6, 8192, palette) << wholeRows;
    QTest::newRow("the header's checksum wrong")
        << withWrongChecksum(plainPng(200, 60, 2, mixed), 0) << QString("not theirs");

    // Damaged, each after rows were told: the rows decoded here give up, libspng fails the
    // file as it fails it.
    const int width = 600, height = 300;
    const QByteArray rgb = pngHeader(width, height, 8, 2);
    const QByteArray rows = filtered(samples(width, height, 3, 1), width, height, 3, mixed);
    const QByteArray stream = deflatedAt(rows, 0);
    const QByteArray whole = pngFile(rgb, stream, {}, 30000);
    QTest::newRow("whole, for those below") << whole << wholeRows;
    QTest::newRow("a data chunk's checksum wrong") << withWrongChecksum(whole, 3) << givenUp;
    // libspng never reads it, nor is it read here.
    QTest::newRow("the last data chunk's checksum wrong")
        << withWrongChecksum(whole, -2) << wholeRows;
    QByteArray checkValue = stream;
    checkValue[checkValue.size() - 1] = char(checkValue[checkValue.size() - 1] ^ 1);
    QTest::newRow("check value wrong") << pngFile(rgb, checkValue, {}, 30000) << givenUp;
    QTest::newRow("check value wrong, in a chunk of its own")
        << pngFile(rgb, {},
                   pngChunk("IDAT", checkValue.left(checkValue.size() - 4)) +
                       pngChunk("IDAT", checkValue.right(4)))
        << givenUp;
    QByteArray badFilter = rows;
    badFilter[200 * (width * 3 + 1)] = char(5);
    QTest::newRow("a filter byte out of range")
        << pngFile(rgb, deflatedAt(badFilter, 6), {}, 30000) << givenUp;
    QByteArray badFirst = rows;
    badFirst[0] = char(9);
    QTest::newRow("the first filter byte out of range")
        << pngFile(rgb, deflatedAt(badFirst, 6)) << givenUp;
    const QByteArray compressed = deflatedAt(rows, 6);
    QByteArray garbled = compressed;
    for (qsizetype i = garbled.size() / 2; i < garbled.size() / 2 + 40; ++i) {
        garbled[i] = char(garbled[i] ^ 0x5A);
    }
    QTest::newRow("compressed data garbled") << pngFile(rgb, garbled) << givenUp;
    QTest::newRow("stream cut short")
        << pngFile(rgb, stream.left(stream.size() * 2 / 3)) << givenUp;
    QTest::newRow("stream ending early")
        << pngFile(rgb, deflatedAt(rows.left(rows.size() / 2), 6)) << givenUp;
    QTest::newRow("stream longer than the picture")
        << pngFile(rgb, deflatedAt(rows + QByteArray(width * 3 + 1, '\0'), 6)) << givenUp;
    QTest::newRow("a text chunk among the data chunks")
        << pngFile(rgb, {},
                   pngChunk("IDAT", stream.left(300000)) + text +
                       pngChunk("IDAT", stream.mid(300000)))
        << givenUp;
    QTest::newRow("file cut in the data") << whole.left(whole.size() / 2) << givenUp;
    // libspng reads the rest of the chunk the data ends in, and finds the file short.
    QTest::newRow("file cut after the data, in its chunk")
        << pngFile(rgb, stream + QByteArray(5000, '\0'), {}, 1 << 30)
               .left(8 + 25 + 8 + stream.size() + 100)
        << givenUp;
}

// Decoded here, the whole files give the rows libspng gives, told as libspng's decode tells
// them; through decodePng every file gives libspng's outcome, and damage found after rows were
// told leaves them as they were handed out.
void PngPlainRowsTest::givesLibspngsOutcome() {
    QFETCH(QByteArray, content);
    QFETCH(QString, rows);
    const QString path = dir_.filePath(QTest::currentDataTag() + QString(".png"));
    QVERIFY(write(path, content));

    PictureFile aloneFile = opened(path);
    HandOutWatch aloneWatch(false);
    const Outcome alone =
        outcomeOf(decodePng(aloneFile, aloneWatch, PngChecks::InTheDecoder, PngRows::Libspng));

    // The rows decoded here on their own, from the first data chunk on.
    const QList<qsizetype> starts = pngChunkStarts(content);
    qsizetype data = -1;
    for (qsizetype start : starts) {
        if (content.mid(start + 4, 4) == "IDAT") {
            data = start;
            break;
        }
    }
    QVERIFY(data > 0);
    const int width = int(qFromBigEndian<quint32>(content.constData() + 16));
    const int height = int(qFromBigEndian<quint32>(content.constData() + 20));
    const bool grey = content[25] == 0;
    // With the data chunks' checksums computed in the decoder's thread and beside it.
    for (const bool beside : {false, true}) {
        if (rows == "not theirs") {
            QVERIFY2(alone.image.isNull(), qPrintable(alone.text));
            break;
        }
        QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        PictureFile ownFile = opened(path);
        QVERIFY(ownFile.seek(data + 8));
        std::vector<char> buffer(1 << 16);
        HandOutWatch ownWatch(false);
        const PlainPngRows own = decodePlainPngRows(
            ownFile, buffer, 0, 0, data + 8, qFromBigEndian<quint32>(content.constData() + data),
            PlainPngPicture{image, image.bits(), image.bytesPerLine(), width, height, grey ? 1 : 3},
            ownWatch, beside);
        QCOMPARE(QString(own.end == PlainPngRows::End::Whole ? "whole" : "given up"), rows);
        if (own.end == PlainPngRows::End::Whole) {
            QVERIFY2(!alone.image.isNull(), qPrintable(alone.text));
            QVERIFY(image == alone.image);
            // decodePng tells the watch of no rows before it takes the picture's memory.
            QCOMPARE(QList<int>{0} + ownWatch.told, aloneWatch.told);
        }
    }

    PictureFile file = opened(path);
    HandOutWatch watch(true);
    const Outcome outcome = outcomeOf(decodePng(file, watch, PngChecks::InTheDecoder));
    QCOMPARE(outcome.text, alone.text);
    QCOMPARE(watch.begins, aloneWatch.begins);
    QVERIFY(watch.overwrittenStayed());
    QVERIFY(!watch.fewer);
    if (!alone.image.isNull()) {
        QCOMPARE(watch.told, aloneWatch.told);
        for (int y = 0; y < height; ++y) {
            const QByteArray row = y < watch.overwritten ? watch.handedOut[y] : watch.row(y);
            QVERIFY2(row == rowOf(alone.image, y), qPrintable(QString("row %1").arg(y)));
        }
    } else {
        // The rows handed out were those libspng hands out, as far as both went.
        const qsizetype both = std::min(watch.handedOut.size(), aloneWatch.handedOut.size());
        for (qsizetype y = 0; y < both; ++y) {
            QVERIFY2(watch.handedOut[y] == aloneWatch.handedOut[y],
                     qPrintable(QString("row %1").arg(y)));
        }
    }
}

QTEST_MAIN(PngPlainRowsTest)
#include "png_plain_rows_test.moc"
