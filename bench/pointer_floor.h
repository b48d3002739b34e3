// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// The pointer floor both benchmarks measure the window against: the least a Qt 6 window does
// to follow the pointer, mouse tracking and one label that shows the pointer's x.

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

class PointerFloor : public QWidget {
public:
    PointerFloor() {
        setMouseTracking(true);
        readout_ = new QLabel(this);
        readout_->setGeometry(56, 320, 97, 17);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        readout_->setText(QString::number(event->position().x(), 'g', 6));
    }

private:
    QLabel* readout_ = nullptr;
};
