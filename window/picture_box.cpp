// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_box.h"

#include "device_pixels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmark {
namespace {

// Qt 6.4 hands a widget the pointer's position rounded to whole logical pixels and keeps
// the fraction a screen of two or 1.25 device pixels to the logical one resolves only in
// the position within the window. That one is taken whenever it agrees with the widget's
// own; an event not from the window system may carry the widget's position twice.
PicturePoint twipsOf(const QWidget& widget, const QMouseEvent* event) {
    const QPointF inWindow =
        event->scenePosition() - QPointF(widget.mapTo(widget.window(), QPoint(0, 0)));
    const QPointF rounded = event->position();
    const bool agrees =
        std::abs(inWindow.x() - rounded.x()) <= 0.5 && std::abs(inWindow.y() - rounded.y()) <= 0.5;
    const QPointF at = agrees ? inWindow : rounded;
    return {static_cast<float>(at.x() * kTwipsPerPixel),
            static_cast<float>(at.y() * kTwipsPerPixel)};
}

// The strip buffer stays no larger than a window's worth, whatever a grab of the whole
// picture asks for.
constexpr size_t kMostKept = size_t(1) << 22;

// One pixel of a colour or grey picture in the screen's opaque 32-bit form.
quint32 opaqueFromRgb888(const uchar* p) {
    return 0xFF000000u | (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
}

quint32 opaqueFromGrey(uchar grey) {
    return 0xFF000000u | (quint32(grey) * 0x010101u);
}

bool paintsDirectly(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// The held formats whose pixels screenStrip() turns into the screen's by itself.
bool convertsByHand(QImage::Format format) {
    return format == QImage::Format_RGB888 || format == QImage::Format_Grayscale8;
}

} // namespace

PictureBox::PictureBox(QWidget* parent, QRect emptyGeometry) : QWidget(parent) {
    setGeometry(emptyGeometry);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(QImage picture) {
    const int rows = picture.height();
    setPicture(std::move(picture), rows);
}

void PictureBox::setPicture(QImage picture, int rowsIn) {
    picture_ = std::move(picture);
    rowsIn_ = std::clamp(rowsIn, 0, picture_.height());
    // A picture without transparency covers the whole area, so nothing beneath it needs
    // painting where it changes.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture_.isNull() && !picture_.hasAlphaChannel());
    resize(picture_.size());
    update();
}

void PictureBox::showRowsIn(int rowsIn) {
    rowsIn = std::clamp(rowsIn, rowsIn_, picture_.height());
    if (rowsIn == rowsIn_) {
        return;
    }
    // A row of room on each side: at a fractional ratio a device pixel holds two rows.
    update(QRect(0, rowsIn_ - 1, picture_.width(), rowsIn - rowsIn_ + 2));
    rowsIn_ = rowsIn;
}

PictureArea PictureBox::area() const {
    return {static_cast<float>(x()) * kTwipsPerPixel, static_cast<float>(y()) * kTwipsPerPixel,
            static_cast<float>(width()) * kTwipsPerPixel,
            static_cast<float>(height()) * kTwipsPerPixel};
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    const DeviceGrid grid(*this);
    const QRegion devicePixels = grid.pixelsPainted(painter, event->region());
    grid.paintInDevicePixels(painter);
    // Only the exposed rectangles are converted and drawn, so a crosshair move costs two
    // thin strips. Each is drawn exactly over the device pixels Qt paints for it and
    // clipped to itself alone: under a clip of several rectangles the raster engine fills
    // a tall strip span by span, handing the spans to other threads.
    QRect picture = grid.pixelsUnder(picture_.rect());
    if (rowsIn_ < picture_.height()) {
        // Rows still decoding: a device pixel whose centre lies in one shows the background.
        const int origin = mapTo(window(), QPoint(0, 0)).y();
        const int firstPending = int(std::ceil((origin + rowsIn_) * grid.ratio() - 0.5));
        const QRect pending = picture.adjusted(0, firstPending - picture.top(), 0, 0);
        picture.setBottom(firstPending - 1);
        for (const QRect& exposed : devicePixels) {
            painter.setClipRect(exposed, Qt::ReplaceClip);
            painter.fillRect(exposed.intersected(pending), palette().window());
        }
    }
    for (const QRect& exposed : devicePixels) {
        const QRect device = exposed.intersected(picture);
        if (device.isEmpty()) {
            continue;
        }
        painter.setClipRect(device, Qt::ReplaceClip);
        if (grid.ratio() != 1) {
            painter.drawImage(device.topLeft(), screenStrip(device, grid));
            continue;
        }
        const QRect part = device.translated(-mapTo(window(), QPoint(0, 0)));
        if (paintsDirectly(picture_.format())) {
            painter.drawImage(device.topLeft(), picture_, part);
        } else {
            painter.drawImage(device.topLeft(), screenStrip(part));
        }
    }
}

// The device pixels given, in the window's image, as the picture shows them: each shows the
// picture pixel under its centre, so that a picture pixel covers ratio x ratio device
// pixels by nearest neighbour. Colour and grey pictures are converted pixel by pixel into a
// buffer kept from one paint to the next: a crosshair strip is a few hundred pixels, and a
// copy and a conversion through QImage would cost more than the pixels.
QImage PictureBox::screenStrip(const QRect& device, const DeviceGrid& grid) {
    const auto picturePixels = [&](int first, int count, int origin, int last) {
        std::vector<int> at(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double centre = (first + i + 0.5) / grid.ratio() - origin;
            at[size_t(i)] = std::clamp(static_cast<int>(std::floor(centre)), 0, last);
        }
        return at;
    };
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const std::vector<int> columns =
        picturePixels(device.left(), device.width(), origin.x(), picture_.width() - 1);
    const std::vector<int> rows =
        picturePixels(device.top(), device.height(), origin.y(), picture_.height() - 1);
    const QRect part(QPoint(columns.front(), rows.front()), QPoint(columns.back(), rows.back()));
    // Sampled where it is held, unless its format is one of those converted through QImage.
    const bool held = convertsByHand(picture_.format()) || paintsDirectly(picture_.format());
    const QImage source = held ? picture_ : screenStrip(part);
    const QPoint shift = held ? QPoint() : part.topLeft();
    const QImage::Format format =
        source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const size_t pixels = size_t(device.width()) * size_t(device.height());
    if (pixels > kMostKept) {
        QImage strip(device.size(), format);
        sample(source, columns, rows, shift, reinterpret_cast<quint32*>(strip.bits()));
        return strip;
    }
    if (strip_.size() < pixels) {
        strip_.resize(pixels);
    }
    sample(source, columns, rows, shift, strip_.data());
    return QImage(reinterpret_cast<const uchar*>(strip_.data()), device.width(), device.height(),
                  device.width() * 4, format);
}

// The part of the picture in the screen's format, one picture pixel to one device pixel.
QImage PictureBox::screenStrip(const QRect& part) {
    const QImage::Format format = picture_.format();
    const size_t pixels = size_t(part.width()) * size_t(part.height());
    if (!convertsByHand(format) || pixels > kMostKept) {
        return picture_.copy(part).convertToFormat(picture_.hasAlphaChannel()
                                                       ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    }
    if (strip_.size() < pixels) {
        strip_.resize(pixels);
    }
    convertPart(part, strip_.data(), part.width());
    return QImage(reinterpret_cast<const uchar*>(strip_.data()), part.width(), part.height(),
                  part.width() * 4, QImage::Format_RGB32);
}

// The pixels of source at the columns and rows given (picture pixels, less shift), line by
// line into out, in the screen's 32-bit format.
void PictureBox::sample(const QImage& source, const std::vector<int>& columns,
                        const std::vector<int>& rows, QPoint shift, quint32* out) {
    const QImage::Format format = source.format();
    const size_t width = columns.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Neighbouring device lines often show the same picture line.
        if (i > 0 && rows[i] == rows[i - 1]) {
            std::memcpy(out, out - width, width * sizeof(quint32));
            out += width;
            continue;
        }
        const uchar* const in = source.constScanLine(rows[i] - shift.y());
        if (format == QImage::Format_RGB888) {
            for (const int column : columns) {
                *out++ = opaqueFromRgb888(in + 3 * column);
            }
        } else if (format == QImage::Format_Grayscale8) {
            for (const int column : columns) {
                *out++ = opaqueFromGrey(in[column]);
            }
        } else {
            const auto* const line = reinterpret_cast<const quint32*>(in);
            for (const int column : columns) {
                *out++ = line[column - shift.x()];
            }
        }
    }
}

// Opaque 32-bit pixels of a colour or grey picture, one line of the part after the other,
// outPixelsPerLine apart.
void PictureBox::convertPart(const QRect& part, quint32* out, qsizetype outPixelsPerLine) const {
    const uchar* const bits = picture_.constBits();
    const qsizetype stride = picture_.bytesPerLine();
    const bool colour = picture_.format() == QImage::Format_RGB888;
    // A crosshair's upright strip takes one pixel from each of hundreds of lines, each line
    // far from the last and seldom in the cache: asking for lines well ahead lets the memory
    // fetch them side by side instead of one after the other.
    constexpr int kLinesAhead = 16;
    for (int y = part.top(); y <= part.bottom(); ++y, out += outPixelsPerLine) {
        const uchar* const in = bits + y * stride;
        if (y + kLinesAhead <= part.bottom()) {
            __builtin_prefetch(in + kLinesAhead * stride + 3 * part.left());
            __builtin_prefetch(out + kLinesAhead * outPixelsPerLine, 1);
        }
        quint32* pixel = out;
        if (colour) {
            for (int x = part.left(); x <= part.right(); ++x) {
                *pixel++ = opaqueFromRgb888(in + 3 * x);
            }
        } else {
            for (int x = part.left(); x <= part.right(); ++x) {
                *pixel++ = opaqueFromGrey(in[x]);
            }
        }
    }
}

// A press of any button with any keys held counts; the second press of a double-click
// arrives here too, through QWidget's default double-click handling.
void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit pressed(twipsOf(*this, event));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit moved(twipsOf(*this, event));
}

} // namespace quillmark
