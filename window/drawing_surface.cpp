#include "drawing_surface.h"

#include "twips.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace quillmark {

DrawingSurface::DrawingSurface(QWidget* clientArea)
    : QWidget(clientArea), colour_(colourFromNumber(kFrameColour)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(clientArea->size());
    clientArea->installEventFilter(this);
}

bool DrawingSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        resize(parentWidget()->size());
    }
    return QWidget::eventFilter(watched, event);
}

void DrawingSurface::drawFrame(const DrawFrame& frame) {
    // The frame is kept until the surface is cleared, so a crosshair passing over it or a
    // window uncovering it leaves it whole; the same frame drawn again adds nothing.
    const QRect outline = QRect(pixelsOf(frame.p0), pixelsOf(frame.p1)).normalized();
    colour_ = colourFromNumber(frame.colour);
    if (std::find(frames_.begin(), frames_.end(), outline) == frames_.end()) {
        frames_.push_back(outline);
    }
    updateOutline(outline);
}

void DrawingSurface::clear() {
    for (const QRect& frame : frames_) {
        updateOutline(frame);
    }
    frames_.clear();
}

void DrawingSurface::updateOutline(const QRect& frame) {
    QRegion edges;
    edges += QRect(frame.left(), frame.top(), frame.width(), 1);
    edges += QRect(frame.left(), frame.bottom(), frame.width(), 1);
    edges += QRect(frame.left(), frame.top(), 1, frame.height());
    edges += QRect(frame.right(), frame.top(), 1, frame.height());
    update(edges);
}

void DrawingSurface::paintEvent(QPaintEvent* event) {
    if (frames_.empty()) {
        return;
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setPen(QPen(colour_, 1));
    painter.setBrush(Qt::NoBrush);
    for (const QRect& frame : frames_) {
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
}

} // namespace quillmark
