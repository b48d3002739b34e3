// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Build tool: draws the program's SVG icon at each size, as Qt's SVG icon engine draws it,
// and writes the pixels out as C++ source for icon_pixels.h, so that the program shows its
// icon without loading an SVG renderer or an image decoder at start.
//
//   icon_render SVG OUTPUT.cpp SIZE...

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: icon_render SVG OUTPUT.cpp SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "icon_render: cannot read %s\n", argv[1]);
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "icon_render: cannot write %s\n", argv[2]);
        return 1;
    }
    QTextStream out(&file);
    out << "// Made by icon_render from the program's SVG icon; not to be edited.\n"
           "#include \"icon_pixels.h\"\n\nnamespace quillmark {\nnamespace {\n\n";
    QStringList entries;
    for (int i = 3; i < argc; ++i) {
        const int side = QString::fromLatin1(argv[i]).toInt();
        QSize size = renderer.defaultSize();
        size.scale(side, side, Qt::KeepAspectRatio);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        const QString name = QStringLiteral("kIcon%1").arg(side);
        out << "const std::uint32_t " << name << "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                out << ((x % 8) == 0 ? "\n    " : " ") << "0x"
                    << QString::number(row[x], 16).rightJustified(8, QLatin1Char('0')) << "u,";
            }
        }
        out << "\n};\n\n";
        entries << QStringLiteral("{%1, %2, %3}").arg(size.width()).arg(size.height()).arg(name);
    }
    out << "const IconPixels kSizes[] = {" << entries.join(QStringLiteral(", "))
        << "};\n\n} // namespace\n\nstd::span<const IconPixels> iconPixels() {\n"
           "    return kSizes;\n}\n\n} // namespace quillmark\n";
    out.flush();
    return file.error() == QFile::NoError ? 0 : 1;
}
