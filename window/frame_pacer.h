#pragma once
// Paints the window at most once per refresh of its screen while the pointer moves.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

namespace quillmark {

// A pointer reports its moves faster than a screen refreshes (a mouse at 250 to 1000 Hz
// against a screen at 60 to 144 Hz), and a paint of each would draw frames the screen never
// shows. After a move over `pointerArea`, a paint of `window` that comes sooner than one
// refresh after the last one waits until that refresh and then shows every change made
// since, the latest crosshair and readouts. The controls themselves change at once; only
// their pixels wait, never by more than one refresh, and a move after a pause paints at
// once. Paints that follow no move, repaint() among them, are never held.
class FramePacer : public QObject {
    Q_OBJECT
public:
    FramePacer(QWidget* window, QWidget* pointerArea);

    // The time from one paint to the next while the pointer moves, in nanoseconds.
    qint64 refreshInterval() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintNow();

    QWidget* window_;
    QWidget* pointerArea_;
    QElapsedTimer sinceLastPaint_;
    QTimer heldPaint_;
    bool movedSinceLastPaint_ = false;
};

} // namespace quillmark
