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

} // namespace

PictureBox::PictureBox(QWidget* parent, QRect emptyGeometry) : QWidget(parent) {
    setGeometry(emptyGeometry);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(QImage picture) {
    picture_ = std::move(picture);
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
    for (const QRect& exposed : event->region()) {
        const QRect part = exposed.intersected(picture_.rect());
        if (part.isEmpty()) {
            continue;
        }
        if (paintsDirectly(picture_.format())) {
            painter.drawImage(part.topLeft(), picture_, part);
        } else {
            painter.drawImage(part.topLeft(),
                              picture_.copy(part).convertToFormat(
                                  picture_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32));
        }
    }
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
