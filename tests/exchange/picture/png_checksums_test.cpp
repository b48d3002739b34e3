// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// A PNG's checksums verified beside its decode: every damaged file fails where and as it fails
// with the checks in libspng, and every whole one gives the same picture. The rows are
// libspng's throughout, plain pictures' too.

#include "picture_file.h"
#include "png_decoder.h"
#include "png_fixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Takes note of the rows the decoder says are in.
class RowsWatch : public DecodeWatch {
public:
    void begin(const QImage&, bool) override {}
    std::optional<DecodeFailure> written(int rows, int) override {
        last = rows;
        return std::nullopt;
    }
    int last = -1;
};

// The outcome of a decode in words: the picture's size and format, or the fault, its reason
// and the rows that were in when it came.
QString outcomeOf(const Decoded& decoded, const RowsWatch& watch) {
    if (const auto* image = std::get_if<QImage>(&decoded)) {
        return QString("picture %1 x %2, format %3")
            .arg(image->width())
            .arg(image->height())
            .arg(int(image->format()));
    }
    if (const auto* failed = std::get_if<DecodeFailure>(&decoded)) {
        return QString("fault %1: %2, after %3 rows")
            .arg(int(failed->fault))
            .arg(failed->reason)
            .arg(watch.last);
    }
    return "left to Qt's reader";
}

struct Decode {
    Decoded decoded;
    QString outcome;
};

Decode decode(const QString& path, PngChecks checks) {
    PictureFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    RowsWatch watch;
    Decoded decoded = decodePng(file, watch, checks, PngRows::Libspng);
    QString outcome = outcomeOf(decoded, watch);
    return {std::move(decoded), std::move(outcome)};
}

// The stream in data chunks of 8192 bytes, as Qt's writer cuts it.
QByteArray dataChunks(const QByteArray& stream) {
    QByteArray chunks;
    for (qsizetype at = 0; at < stream.size(); at += 8192) {
        chunks += pngChunk("IDAT", stream.mid(at, 8192));
    }
    return chunks;
}

// The stream with its check value (its last four bytes) wrong.
QByteArray wrongCheckValue(QByteArray stream) {
    stream[stream.size() - 1] = char(stream[stream.size() - 1] ^ 0x01);
    return stream;
}

} // namespace

class PngChecksumsTest : public QObject {
    Q_OBJECT
private slots:
    void failsWhereTheDecoderFails_data();
    void failsWhereTheDecoderFails();

private:
    QTemporaryDir dir_;
};

void PngChecksumsTest::failsWhereTheDecoderFails_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("outcome"); // "picture" for any picture, else the fault and reason

    const int width = 1400, height = 1000;
    const QByteArray rgb = pngHeader(width, height, 8, 2);
    const QByteArray rows = pngRows(width, height, 3);
    const QByteArray stream = deflated(rows);
    const QByteArray whole = pngFile(rgb, stream);
    const QString picture = "picture";
    const QString checksum = "fault 0: invalid chunk checksum";
    const QString checkValue = "fault 0: IDAT stream error";
    const QString tooShort = "fault 0: IDAT stream too short";

    QTest::newRow("whole") << whole << picture;
    // Found as the chunks before the data are read, where the transparency is looked for.
    const QString refused = "fault 0: invalid chunk checksum";
    QTest::newRow("header's checksum wrong") << withWrongChecksum(whole, 0) << refused;
    QTest::newRow("a data chunk's near the start") << withWrongChecksum(whole, 2) << checksum;
    QTest::newRow("a data chunk's near the end") << withWrongChecksum(whole, -3) << checksum;
    // libspng stops reading once it has the picture's data, before the last checksums.
    QTest::newRow("the last data chunk's") << withWrongChecksum(whole, -2) << picture;
    QTest::newRow("the end chunk's") << withWrongChecksum(whole, -1) << picture;
    // An ancillary chunk with a wrong checksum is dropped: the transparency is not used.
    const QByteArray text = pngChunk("tEXt", QByteArray("Comment\0chart", 13));
    QTest::newRow("a text chunk's") << withWrongChecksum(pngFile(rgb, stream, text), 1) << picture;
    const QByteArray transparency = pngChunk("tRNS", QByteArray(6, '\0'));
    QTest::newRow("transparency") << pngFile(rgb, stream, transparency) << picture;
    QTest::newRow("the transparency's")
        << withWrongChecksum(pngFile(rgb, stream, transparency), 1) << picture;

    QTest::newRow("check value wrong") << pngFile(rgb, wrongCheckValue(stream)) << checkValue;
    // The check value in a chunk of its own: libspng has the picture before it reads it.
    const QByteArray lastApart = wrongCheckValue(stream);
    QTest::newRow("check value wrong, in a chunk of its own")
        << pngFile(rgb, {},
                   dataChunks(lastApart.left(lastApart.size() - 4)) +
                       pngChunk("IDAT", lastApart.right(4)))
        << picture;
    QTest::newRow("stream cut short")
        << pngFile(rgb, stream.left(stream.size() * 3 / 5)) << tooShort;
    const QByteArray early = deflated(rows.left(rows.size() * 3 / 5));
    QTest::newRow("stream ending early") << pngFile(rgb, early) << tooShort;
    QTest::newRow("stream ending early, check value wrong")
        << pngFile(rgb, wrongCheckValue(early)) << checkValue;
    // The rows past the picture are never inflated, nor the check value after them.
    const QByteArray overlong = deflated(rows + pngRows(width, 3, 3));
    QTest::newRow("stream longer than the picture") << pngFile(rgb, overlong) << picture;
    QTest::newRow("stream longer, check value wrong")
        << pngFile(rgb, wrongCheckValue(overlong)) << picture;

    const QByteArray interlaced = deflated(pngRows(width, height, 3, true));
    const QByteArray adam7 = pngHeader(width, height, 8, 2, true);
    QTest::newRow("interlaced") << pngFile(adam7, interlaced) << picture;
    QTest::newRow("interlaced, check value wrong")
        << pngFile(adam7, wrongCheckValue(interlaced)) << checkValue;

    QByteArray colours;
    for (int i = 0; i < 256; ++i) {
        colours += char(i) + QByteArray(1, char(255 - i)) + char(i / 2);
    }
    const QByteArray palette = pngHeader(width, height, 8, 3);
    const QByteArray indices = deflated(pngRows(width, height, 1));
    const QByteArray plte = pngChunk("PLTE", colours);
    QTest::newRow("palette") << pngFile(palette, indices, plte) << picture;
    QTest::newRow("palette's checksum wrong")
        << withWrongChecksum(pngFile(palette, indices, plte), 1) << refused;
    QTest::newRow("palette, check value wrong")
        << pngFile(palette, wrongCheckValue(indices), plte) << checkValue;

    const QByteArray deep = pngHeader(700, 700, 16, 2);
    const QByteArray deepRows = deflated(pngRows(700, 700, 6));
    QTest::newRow("16-bit") << pngFile(deep, deepRows) << picture;
    QTest::newRow("16-bit, check value wrong")
        << pngFile(deep, wrongCheckValue(deepRows)) << checkValue;
}

// Checked beside the decode, each file gives the outcome it gives with the checks in libspng,
// to the row, and the same picture to the byte.
void PngChecksumsTest::failsWhereTheDecoderFails() {
    QFETCH(QByteArray, content);
    QFETCH(QString, outcome);
    const QString path = dir_.filePath(QTest::currentDataTag() + QString(".png"));
    QVERIFY(write(path, content));
    const Decode inside = decode(path, PngChecks::InTheDecoder);
    const Decode beside = decode(path, PngChecks::BesideTheDecoder);
    QCOMPARE(beside.outcome, inside.outcome);
    if (outcome == "picture") {
        QVERIFY2(std::holds_alternative<QImage>(inside.decoded), qPrintable(inside.outcome));
        QVERIFY(std::get<QImage>(beside.decoded) == std::get<QImage>(inside.decoded));
    } else {
        QVERIFY2(inside.outcome.startsWith(outcome + ", after "), qPrintable(inside.outcome));
    }
}

QTEST_MAIN(PngChecksumsTest)
#include "png_checksums_test.moc"
