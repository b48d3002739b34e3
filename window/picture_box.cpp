#include "picture_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace quillmark {
namespace {

PicturePoint twipsOf(const QMouseEvent* event) {
    const QPointF at = event->position();
    return {static_cast<float>(at.x()) * kTwipsPerPixel,
            static_cast<float>(at.y()) * kTwipsPerPixel};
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
    picture_ = std::move(picture);
    // A picture without transparency covers the whole area, so nothing beneath it needs
    // painting where it changes.
    setAttribute(Qt::WA_OpaquePaintEvent, !picture_.isNull() && !picture_.hasAlphaChannel());
    resize(picture_.size());
    update();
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
    // One picture pixel to one logical pixel whatever the screen's pixel ratio; only the
    // exposed rectangles are converted and drawn, so a crosshair move costs two thin strips.
    // Each is drawn clipped to itself alone: under a clip of several rectangles the raster
    // engine fills a tall strip span by span, handing the spans to other threads.
    for (const QRect& exposed : event->region()) {
        const QRect part = exposed.intersected(picture_.rect());
        if (part.isEmpty()) {
            continue;
        }
        painter.setClipRect(part, Qt::ReplaceClip);
        if (paintsDirectly(picture_.format())) {
            painter.drawImage(part.topLeft(), picture_, part);
        } else {
            painter.drawImage(part.topLeft(), screenStrip(part));
        }
    }
}

// The part of the picture in the screen's format. Colour and grey pictures are converted
// pixel by pixel into a buffer kept from one paint to the next: a crosshair strip is a few
// hundred pixels, and a copy and a conversion through QImage would cost more than the pixels.
QImage PictureBox::screenStrip(const QRect& part) {
    const QImage::Format format = picture_.format();
    const size_t pixels = size_t(part.width()) * size_t(part.height());
    // The buffer stays no larger than a window's worth, whatever a grab of the whole
    // picture asks for.
    constexpr size_t kMostKept = size_t(1) << 22;
    if (!convertsByHand(format) || pixels > kMostKept) {
        return picture_.copy(part).convertToFormat(picture_.hasAlphaChannel()
                                                       ? QImage::Format_ARGB32_Premultiplied
                                                       : QImage::Format_RGB32);
    }
    if (strip_.size() < pixels) {
        strip_.resize(pixels);
    }
    quint32* out = strip_.data();
    const uchar* const bits = picture_.constBits();
    const qsizetype stride = picture_.bytesPerLine();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const uchar* in = bits + y * stride;
        if (format == QImage::Format_RGB888) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const uchar* p = in + 3 * x;
                *out++ = 0xFF000000u | (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | p[2];
            }
        } else {
            for (int x = part.left(); x <= part.right(); ++x) {
                *out++ = 0xFF000000u | (quint32(in[x]) * 0x010101u);
            }
        }
    }
    return QImage(reinterpret_cast<const uchar*>(strip_.data()), part.width(), part.height(),
                  part.width() * 4, QImage::Format_RGB32);
}

// A press of any button with any keys held counts; the second press of a double-click
// arrives here too, through QWidget's default double-click handling.
void PictureBox::mousePressEvent(QMouseEvent* event) {
    emit pressed(twipsOf(event));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    emit moved(twipsOf(event));
}

} // namespace quillmark
