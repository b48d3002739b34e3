// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The pointer's position over a widget to the fraction of a logical pixel the window
// system reports, on every path by which Qt hands the widget a pointer event.

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QSinglePointEvent;
class QWidget;
class QWindow;

namespace quillmark {

// Keeps the pointer's last position in the widget's window as the window itself got it.
//
// Qt 6.4 hands a widget its pointer events at the window's position rounded to whole logical
// pixels, and the exact one in the event's scene position only on its plain path: a move
// that also tells one widget it was left and another it was entered (the first move after a
// click on a button, straight onto the picture) carries no scene position, and a move Qt
// makes up after a widget appears or a dialog closes carries the cursor's whole pixels.
// The window's own event, which every such delivery follows, holds the exact position.
class WindowPointer : public QObject {
    Q_OBJECT
public:
    explicit WindowPointer(QWidget* widget);

    // Watches the widget's window as it now is; called when the widget is shown.
    void follow();
    // The event's position in the widget: the exact one where it agrees with the event's own
    // rounded position, that one otherwise (an event not from the window system).
    QPointF positionOf(const QSinglePointEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QPointer<QWindow> window_;
    std::optional<QPointF> inWindow_; // none while the pointer is outside the window
};

} // namespace quillmark
