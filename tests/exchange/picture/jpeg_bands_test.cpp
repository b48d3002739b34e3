// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// A JPEG decoded in bands of rows on several threads: the very pixels of one decoder from the
// top, the rows from the top told as they come in, and every failure of one band the decode's.

#include "generated_pictures.h"
#include "jpeg_decoder.h"
#include "load_watch.h"
#include "picture_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio> // jpeglib.h needs FILE and size_t declared before it
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <random>
#include <thread>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// How the fixture is coded: the luma's sampling factors (chroma at one), or grey.
struct Coding {
    int h = 2;
    int v = 2;
    bool grey = false;
    int restartRows = 0;
};

// Bands of saturated colours, each a few rows high and at odd places, so that every band's edge
// cuts through sharp colour edges, over grain that makes every row differ from the next.
QImage stripes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    std::mt19937 random(7);
    const uchar colours[5][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 255}, {0, 0, 0}};
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar* colour = colours[((y + x / 37) / 5) % 5];
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] =
                    uchar(std::clamp(int(colour[c]) + int(random() % 41) - 20, 0, 255));
            }
        }
    }
    return image;
}

QByteArray compressed(const QImage& picture, const Coding& coding) {
    const QImage pixels =
        picture.convertToFormat(coding.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(pixels.width());
    info.image_height = JDIMENSION(pixels.height());
    info.input_components = coding.grey ? 1 : 3;
    info.in_color_space = coding.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (!coding.grey) {
        info.comp_info[0].h_samp_factor = coding.h;
        info.comp_info[0].v_samp_factor = coding.v;
    }
    info.restart_in_rows = coding.restartRows;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(pixels.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A watch that keeps what the decoder told it, and may end the decode.
struct Watch : DecodeWatch {
    int begins = 0;
    int rows = 0;
    QString wrong; // the first thing told out of turn
    std::thread::id thread = std::this_thread::get_id();
    std::function<std::optional<DecodeFailure>(int rows)> then;
    int awaitedUntil = 0; // the first rows awaited for the screen, which hold the other bands

    bool firstRowsAwaited() const override { return rows < awaitedUntil; }

    void begin(const QImage&, bool topDown) override {
        ++begins;
        if (!topDown) {
            wrong = "told it is not top down";
        }
    }
    std::optional<DecodeFailure> written(int in, int) override {
        if (wrong.isEmpty() && std::this_thread::get_id() != thread) {
            wrong = "told from another thread";
        }
        if (wrong.isEmpty() && in < rows) {
            wrong = QString("told %1 rows after %2").arg(in).arg(rows);
        }
        rows = in;
        return then ? then(in) : std::nullopt;
    }
};

Decoded decode(const QString& path, DecodeWatch& watch, int bands) {
    PictureFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return decodeJpeg(file, watch, bands);
}

// The first pixel where two pictures differ, or nothing; rows below limit only.
QString firstDifference(const QImage& got, const QImage& want, int limit = INT32_MAX) {
    if (got.size() != want.size() || got.format() != want.format()) {
        return QString("%1 x %2 (format %3), one decoder %4 x %5 (format %6)")
            .arg(got.width())
            .arg(got.height())
            .arg(int(got.format()))
            .arg(want.width())
            .arg(want.height())
            .arg(int(want.format()));
    }
    const int bytes = want.width() * want.depth() / 8;
    const int channels = want.depth() / 8;
    for (int y = 0; y < std::min(limit, want.height()); ++y) {
        const uchar* a = got.constScanLine(y);
        const uchar* b = want.constScanLine(y);
        for (int i = 0; i < bytes; ++i) {
            if (a[i] != b[i]) {
                return QString("at column %1, row %2, channel %3: %4, one decoder %5")
                    .arg(i / channels)
                    .arg(y)
                    .arg(i % channels)
                    .arg(a[i])
                    .arg(b[i]);
            }
        }
    }
    return {};
}

QString faultName(const Decoded& decoded) {
    if (std::holds_alternative<QImage>(decoded)) {
        return "a picture";
    }
    if (std::holds_alternative<LeftToQtReader>(decoded)) {
        return "left to Qt's reader";
    }
    const DecodeFailure& failure = std::get<DecodeFailure>(decoded);
    static const char* const names[] = {"Unreadable", "EndsEarly", "TooLarge", "Stopped",
                                        "Changed"};
    return QString(names[int(failure.fault)]) + ": " + failure.reason;
}

} // namespace

class JpegBandsTest : public QObject {
    Q_OBJECT
private slots:
    void sameAsOneDecoder_data();
    void sameAsOneDecoder();
    void failureOfOneBand_data();
    void failureOfOneBand();
    void handsOverTheFirstRowsOfBands();

private:
    QTemporaryDir dir_;
};

void JpegBandsTest::sameAsOneDecoder_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("v");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<int>("restartRows");
    QTest::addColumn<int>("bands");
    QTest::newRow("4:2:0") << QSize(320, 256) << 2 << 2 << false << 0 << 4;
    QTest::newRow("4:2:0, sides not multiples of 16")
        << QSize(333, 251) << 2 << 2 << false << 0 << 3;
    QTest::newRow("4:2:2") << QSize(301, 203) << 2 << 1 << false << 0 << 4;
    QTest::newRow("4:4:4") << QSize(205, 199) << 1 << 1 << false << 0 << 4;
    QTest::newRow("4:4:0") << QSize(203, 245) << 1 << 2 << false << 0 << 3;
    QTest::newRow("grey") << QSize(211, 197) << 1 << 1 << true << 0 << 4;
    QTest::newRow("4:2:0 with a restart interval") << QSize(333, 251) << 2 << 2 << false << 1 << 4;
    QTest::newRow("grey with a restart interval") << QSize(211, 197) << 1 << 1 << true << 2 << 3;
    QTest::newRow("4:2:0 just tall enough for two bands")
        << QSize(130, 17) << 2 << 2 << false << 0 << 2;
    QTest::newRow("grey just tall enough for two bands")
        << QSize(130, 9) << 1 << 1 << true << 0 << 2;
    QTest::newRow("4:2:0, more bands asked than row groups")
        << QSize(130, 40) << 2 << 2 << false << 0 << 7;
    QTest::newRow("4:2:0, as many bands as the machine chooses")
        << QSize(2600, 1700) << 2 << 2 << false << 0 << 0;
}

void JpegBandsTest::sameAsOneDecoder() {
    QFETCH(QSize, size);
    QFETCH(int, h);
    QFETCH(int, v);
    QFETCH(bool, grey);
    QFETCH(int, restartRows);
    QFETCH(int, bands);
    const QString path = dir_.filePath(QString("%1.jpg").arg(QTest::currentDataTag()));
    QVERIFY(write(
        path, compressed(stripes(size.width(), size.height()), Coding{h, v, grey, restartRows})));
    Watch alone;
    const Decoded one = decode(path, alone, 1);
    QVERIFY2(std::holds_alternative<QImage>(one), qPrintable(faultName(one)));
    Watch watch;
    const Decoded banded = decode(path, watch, bands);
    QVERIFY2(std::holds_alternative<QImage>(banded), qPrintable(faultName(banded)));
    const QString difference = firstDifference(std::get<QImage>(banded), std::get<QImage>(one));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY2(watch.wrong.isEmpty(), qPrintable(watch.wrong));
    QCOMPARE(watch.begins, 1);
    QCOMPARE(watch.rows, size.height());
}

void JpegBandsTest::failureOfOneBand_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("stopAtRows"); // the watch asks to stop once this many are in; 0 never
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("damagedFrom"); // no row from here on may be told in
    const QByteArray jpeg = compressed(stripes(600, 800), Coding{});
    QTest::newRow("cut near the bottom")
        << jpeg.left(jpeg.size() * 9 / 10) << 0 << "EndsEarly: " << 800 * 9 / 10;
    QTest::newRow("cut in the second band")
        << jpeg.left(jpeg.size() * 3 / 4) << 0 << "EndsEarly: " << 800 * 3 / 4;
    QTest::newRow("cut in the first band")
        << jpeg.left(jpeg.size() / 4) << 0 << "EndsEarly: " << 800 / 4;
    // An end-of-image marker in the middle of the scan.
    for (const int quarters : {1, 3}) {
        QByteArray stops = jpeg;
        stops.replace(stops.size() * quarters / 4, 2, "\xff\xd9");
        QTest::newRow(qPrintable(QString("scan that stops at %1 quarters").arg(quarters)))
            << stops << 0 << "Unreadable: Corrupt JPEG data: premature end of data segment"
            << 800 * quarters / 4;
    }
    QTest::newRow("stopped by the watch") << jpeg << 100 << "Stopped: " << 800;
}

// Whichever band fails, the decode ends with that failure, and the rows told in are those of
// one decoder.
void JpegBandsTest::failureOfOneBand() {
    QFETCH(QByteArray, content);
    QFETCH(int, stopAtRows);
    QFETCH(QString, fault);
    QFETCH(int, damagedFrom);
    const QString whole = dir_.filePath("whole.jpg");
    QVERIFY(write(whole, compressed(stripes(600, 800), Coding{})));
    Watch alone;
    const Decoded one = decode(whole, alone, 1);
    QVERIFY2(std::holds_alternative<QImage>(one), qPrintable(faultName(one)));

    const QString path = dir_.filePath("failing.jpg");
    QVERIFY(write(path, content));
    // Also with the other bands held until 300 rows are in, as while the first rows the
    // window shows are coming: a failure or a stop then meets them waiting.
    for (const auto& [bands, awaited] : {std::pair{2, 0}, {4, 0}, {2, 300}, {4, 300}}) {
        Watch watch;
        watch.awaitedUntil = awaited;
        QImage shared;
        watch.then = [&](int rows) -> std::optional<DecodeFailure> {
            if (stopAtRows > 0 && rows >= stopAtRows) {
                return DecodeFailure{DecodeFault::Stopped};
            }
            return std::nullopt;
        };
        const Decoded banded = decode(path, watch, bands);
        const QString where = QString(" (%1 bands, held until %2 rows)").arg(bands).arg(awaited);
        QVERIFY2(faultName(banded) == fault,
                 qPrintable(faultName(banded) + " not " + fault + where));
        QVERIFY2(watch.wrong.isEmpty(), qPrintable(watch.wrong + where));
        QVERIFY2(watch.rows < damagedFrom, qPrintable(QString::number(watch.rows) + where));
    }
}

// Through the load's own watch: the first rows go out from the first band while the others
// decode, they are final, and a file rewritten after them ends every band with the change.
void JpegBandsTest::handsOverTheFirstRowsOfBands() {
    const QString path = dir_.filePath("first.jpg");
    const QByteArray content = compressed(stripes(900, 1200), Coding{});
    QVERIFY(write(path, content));
    Watch alone;
    const Decoded one = decode(path, alone, 1);
    QVERIFY2(std::holds_alternative<QImage>(one), qPrintable(faultName(one)));
    const QImage& reference = std::get<QImage>(one);

    for (const bool rewrite : {false, true}) {
        QVERIFY(write(path, content));
        PictureFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        PictureLoadProgress progress;
        progress.firstRows = 100;
        QImage handedOver;
        progress.firstPart = [&](const QImage& picture) {
            const int rowsIn = progress.rowsIn.load(std::memory_order_acquire);
            handedOver = picture.copy(0, 0, picture.width(), rowsIn);
            if (rewrite) {
                write(path, compressed(stripes(800, 1100), Coding{}));
            }
        };
        LoadWatch watch(progress, file, "jpeg", true);
        const Decoded banded = decodeJpeg(file, watch, 4);
        QVERIFY2(watch.firstPartOut(), rewrite ? "rewritten" : "whole");
        QVERIFY(handedOver.height() >= 100);
        QString difference = firstDifference(handedOver, reference.copy(handedOver.rect()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        if (rewrite) {
            QCOMPARE(faultName(banded), QString("Changed: "));
            QVERIFY(watch.rowsIn() < 1200);
        } else {
            QVERIFY2(std::holds_alternative<QImage>(banded), qPrintable(faultName(banded)));
            difference = firstDifference(std::get<QImage>(banded), reference);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(progress.rowsIn.load(), 1200);
        }
    }
}

QTEST_MAIN(JpegBandsTest)
#include "jpeg_bands_test.moc"
