// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_box.h"

#include "device_pixels.h"
#include "window_pointer.h"

#include <QBackingStore>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillmark {
namespace {

PicturePoint twipsOf(QPointF at) {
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

// The held formats whose pixels toScreen() turns into the screen's by itself.
bool convertsByHand(QImage::Format format) {
    return format == QImage::Format_RGB888 || format == QImage::Format_Grayscale8;
}

QImage::Format screenFormat(const QImage& source) {
    return source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

// Colour, grey and 32-bit pictures without alpha, whose strips are opaque.
bool opaqueWhenConverted(QImage::Format format) {
    return convertsByHand(format) || format == QImage::Format_RGB32;
}

// The window's own image, where the painter draws into it: its pixel (x, y) is the window's
// device pixel (x, y). Opaque strips are converted straight into it, with nothing left for
// the painter to copy.
struct WindowImage {
    uchar* bits;
    qsizetype bytesPerLine;
    QRect pixels; // the window's device pixels the image holds

    quint32* at(QPoint device) const {
        return reinterpret_cast<quint32*>(bits + device.y() * bytesPerLine) + device.x();
    }
};

std::optional<WindowImage> windowImageOf(const QPainter& painter, QBackingStore* store) {
    // A grab of the widget paints elsewhere: into an image of its own, at its own place.
    const QPaintDevice* const device = painter.paintEngine()->paintDevice();
    if (store == nullptr || device != store->paintDevice() ||
        device->devType() != QInternal::Image ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0) {
        return std::nullopt;
    }
    auto& image = *static_cast<QImage*>(store->paintDevice());
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied) {
        return std::nullopt;
    }
    // The painter has already made the image its own (no copy shares it), so this copies
    // nothing.
    return WindowImage{image.bits(), image.bytesPerLine(), image.rect()};
}

// The picture pixel under the centre of each device pixel from first to last along one axis,
// so that a picture pixel covers ratio x ratio device pixels by nearest neighbour.
std::vector<int> pictureIndices(int first, int last, qreal ratio, int origin, int lastPixel) {
    std::vector<int> at(static_cast<size_t>(last - first + 1));
    for (int device = first; device <= last; ++device) {
        const double centre = (device + 0.5) / ratio - origin;
        at[size_t(device - first)] = std::clamp(static_cast<int>(std::floor(centre)), 0, lastPixel);
    }
    return at;
}

} // namespace

PictureBox::PictureBox(QWidget* parent, QRect emptyGeometry)
    : QWidget(parent), pointer_(new WindowPointer(this)) {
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
    index_ = {};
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
    const DeviceIndex& index = deviceIndex(grid);
    const bool direct = grid.ratio() == 1 && paintsDirectly(picture_.format());
    const std::optional<WindowImage> image = !direct && opaqueWhenConverted(picture_.format())
                                                 ? windowImageOf(painter, backingStore())
                                                 : std::nullopt;
    // Only the exposed rectangles are converted and drawn, so a crosshair move costs two
    // thin strips. Each is drawn exactly over the device pixels Qt paints for it and
    // clipped to itself alone: under a clip of several rectangles the raster engine fills
    // a tall strip span by span, handing the spans to other threads.
    QRect picture = index.devicePixels;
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
        if (image && image->pixels.contains(device)) {
            toScreen(picture_, columnsOf(index, device), device.width(), rowsOf(index, device),
                     device.height(), QPoint(), image->at(device.topLeft()),
                     image->bytesPerLine / qsizetype(sizeof(quint32)));
            continue;
        }
        painter.setClipRect(device, Qt::ReplaceClip);
        if (direct) {
            painter.drawImage(device.topLeft(), picture_,
                              device.translated(-mapTo(window(), QPoint(0, 0))));
        } else {
            painter.drawImage(device.topLeft(), stripOnDevicePixels(device, grid));
        }
    }
}

const int* PictureBox::columnsOf(const DeviceIndex& index, const QRect& devicePixels) {
    return index.columns.data() + (devicePixels.left() - index.devicePixels.left());
}

const int* PictureBox::rowsOf(const DeviceIndex& index, const QRect& devicePixels) {
    return index.rows.data() + (devicePixels.top() - index.devicePixels.top());
}

// Made once for a picture at one ratio and one place in the window, and again only when
// one of them changes: a crosshair move paints a few thin strips, and a division for each
// of their device columns and rows would cost as much as their pixels.
const PictureBox::DeviceIndex& PictureBox::deviceIndex(const DeviceGrid& grid) {
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const QRect devicePixels = grid.pixelsUnder(picture_.rect());
    if (index_.ratio == grid.ratio() && index_.origin == origin &&
        index_.devicePixels == devicePixels) {
        return index_;
    }
    index_.ratio = grid.ratio();
    index_.origin = origin;
    index_.devicePixels = devicePixels;
    index_.columns = pictureIndices(devicePixels.left(), devicePixels.right(), grid.ratio(),
                                    origin.x(), picture_.width() - 1);
    index_.rows = pictureIndices(devicePixels.top(), devicePixels.bottom(), grid.ratio(),
                                 origin.y(), picture_.height() - 1);
    return index_;
}

// Each device pixel shows the picture pixel under its centre. Colour and grey pictures are
// converted pixel by pixel into a buffer kept from one paint to the next: a crosshair strip
// is a few thousand pixels, and a copy and a conversion through QImage would cost more than
// the pixels.
QImage PictureBox::stripOnDevicePixels(const QRect& devicePixels, const DeviceGrid& grid) {
    const DeviceIndex& index = deviceIndex(grid);
    const int width = devicePixels.width();
    const int height = devicePixels.height();
    const int* const columns = columnsOf(index, devicePixels);
    const int* const rows = rowsOf(index, devicePixels);
    const QRect part(QPoint(columns[0], rows[0]), QPoint(columns[width - 1], rows[height - 1]));
    // Sampled where it is held, unless its format is one of those converted through QImage.
    const bool held = convertsByHand(picture_.format()) || paintsDirectly(picture_.format());
    if (!held && part.size() == devicePixels.size()) {
        return stripOfPicture(part); // one device pixel to each picture pixel
    }
    const QImage source = held ? picture_ : stripOfPicture(part);
    const QPoint shift = held ? QPoint() : part.topLeft();
    const size_t pixels = size_t(width) * size_t(height);
    if (pixels > kMostKept) {
        QImage strip(devicePixels.size(), screenFormat(source));
        toScreen(source, columns, width, rows, height, shift,
                 reinterpret_cast<quint32*>(strip.bits()), width);
        return strip;
    }
    if (strip_.size() < pixels) {
        strip_.resize(pixels);
    }
    toScreen(source, columns, width, rows, height, shift, strip_.data(), width);
    return QImage(reinterpret_cast<const uchar*>(strip_.data()), width, height, width * 4,
                  screenFormat(source));
}

// For the formats the screen's form is made of through QImage.
QImage PictureBox::stripOfPicture(const QRect& picturePixels) {
    return picture_.copy(picturePixels).convertToFormat(screenFormat(picture_));
}

// The pixels of source (a colour, grey or 32-bit picture) at the columns and rows given, less
// shift, line by line into out in the screen's 32-bit format. Columns and rows never
// decrease, as the device pixels go.
void PictureBox::toScreen(const QImage& source, const int* columns, int width, const int* rows,
                          int height, QPoint shift, quint32* out, qsizetype outPixelsPerLine) {
    const QImage::Format format = source.format();
    const uchar* const bits = source.constBits();
    const qsizetype stride = source.bytesPerLine();
    const int bytes = format == QImage::Format_RGB888       ? 3
                      : format == QImage::Format_Grayscale8 ? 1
                                                            : 4;
    const int first = columns[0] - shift.x();
    // One device column to each picture column, as at one device pixel to the logical one.
    const bool contiguous = columns[width - 1] - columns[0] == width - 1;
    const size_t lineBytes = size_t(width) * sizeof(quint32);
    // A crosshair's upright strip takes a few pixels from each of hundreds of lines, each line
    // far from the last and seldom in the cache: asking for lines well ahead lets the memory
    // fetch them side by side instead of one after the other.
    constexpr int kLinesAhead = 16;
    for (int i = 0; i < height; ++i, out += outPixelsPerLine) {
        if (i + kLinesAhead < height) {
            __builtin_prefetch(bits + (rows[i + kLinesAhead] - shift.y()) * stride + bytes * first);
            __builtin_prefetch(out + kLinesAhead * outPixelsPerLine, 1);
        }
        // Neighbouring device lines often show the same picture line.
        if (i > 0 && rows[i] == rows[i - 1]) {
            std::memcpy(out, out - outPixelsPerLine, lineBytes);
            continue;
        }
        const uchar* const in = bits + (rows[i] - shift.y()) * stride;
        quint32* pixel = out;
        if (format == QImage::Format_RGB888) {
            if (contiguous) {
                for (const uchar* p = in + 3 * first; pixel != out + width; p += 3) {
                    *pixel++ = opaqueFromRgb888(p);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    *pixel++ = opaqueFromRgb888(in + 3 * (columns[x] - shift.x()));
                }
            }
        } else if (format == QImage::Format_Grayscale8) {
            if (contiguous) {
                for (const uchar* p = in + first; pixel != out + width; ++p) {
                    *pixel++ = opaqueFromGrey(*p);
                }
            } else {
                for (int x = 0; x < width; ++x) {
                    *pixel++ = opaqueFromGrey(in[columns[x] - shift.x()]);
                }
            }
        } else {
            const auto* const line = reinterpret_cast<const quint32*>(in);
            if (contiguous) {
                std::memcpy(out, line + first, lineBytes);
            } else {
                for (int x = 0; x < width; ++x) {
                    *pixel++ = line[columns[x] - shift.x()];
                }
            }
        }
    }
}

// A press of any button with any keys held counts; the second press of a double-click
// arrives here too, through QWidget's default double-click handling.
void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit pressed(twipsOf(pointer_->positionOf(*event)));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit moved(twipsOf(pointer_->positionOf(*event)));
}

void PictureBox::showEvent(QShowEvent*) {
    // The window exists once the widget shows in it.
    pointer_->follow();
}

} // namespace quillmark
