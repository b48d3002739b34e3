// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// A readout paints its text exactly as a plain-text QLabel of the same size and colours.

#include "readout_label.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

namespace quillmark {

// Sets up a plain QLabel and a ReadoutLabel alike, grabs both as images and compares them pixel
// for pixel. Qt Test pairs the two slots by name: the one ending in _data fills the table, then
// the other runs once for each row.
class ReadoutLabelTest : public QObject {
    Q_OBJECT
private slots:
    void paintsAsALabel_data();
    void paintsAsALabel();
};

void ReadoutLabelTest::paintsAsALabel_data() {
    // Column names and types must match the QFETCH lines in paintsAsALabel, which look them up at
    // run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::newRow("number") << QString("500.5") << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("exponent") << QString("-1.25E+12") << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("too long for the box")
        << QString("123456789012345678901234567890") << int(Qt::AlignLeft | Qt::AlignVCenter);
    // With no vertical flag, this row and those below also cover text that is not centred
    // vertically.
    QTest::newRow("comma, right aligned") << QString("0,001") << int(Qt::AlignRight);
    QTest::newRow("right-to-left digits")
        << QString::fromUtf8("\xd9\xa1\xd9\xa2\xd9\xab\xd9\xa5") << int(Qt::AlignLeft);
    QTest::newRow("markup shown as it is") << QString("<b>1</b>") << int(Qt::AlignLeft);
    QTest::newRow("empty") << QString() << int(Qt::AlignLeft);
}

void ReadoutLabelTest::paintsAsALabel() {
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QWidget window;
    // Both labels are declared after their parent, so they are destroyed first and the window does
    // not delete them again.
    QLabel label(&window);
    ReadoutLabel readout(&window);
    // The cast gives both list entries one type, which the braced list needs.
    for (QLabel* each : {&label, static_cast<QLabel*>(&readout)}) {
        // Under QLabel's default AutoText, "<b>1</b>" would show as a bold 1.
        each->setTextFormat(Qt::PlainText);
        each->setAlignment(Qt::Alignment(alignment));
        each->resize(97, 17);
        QPalette palette = each->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 192));
        palette.setColor(QPalette::WindowText, Qt::black);
        each->setPalette(palette);
        // A child widget does not fill its own background by default, so the Window colour set
        // above would not show.
        each->setAutoFillBackground(true);
        each->setText(text);
    }
    const QImage expected = label.grab().toImage();
    const QImage painted = readout.grab().toImage();
    // Compared first because a failure here prints both sizes, while the QVERIFY below reports
    // only that the images differ.
    QCOMPARE(painted.size(), expected.size());
    QVERIFY(painted == expected);
}

} // namespace quillmark

QTEST_MAIN(quillmark::ReadoutLabelTest)
#include "readout_label_test.moc"
