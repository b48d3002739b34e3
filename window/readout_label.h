// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// lblx and lbly: labels whose one line of plain text changes at every pointer move.

#include <QLabel>

namespace quillmark {

// Holds plain text only and paints it the way a plain-text QLabel does, without the frame and
// layout work a QLabel repeats at every paint.
class ReadoutLabel : public QLabel {
    Q_OBJECT
public:
    ReadoutLabel(const QString& text, QWidget* parent);
    explicit ReadoutLabel(QWidget* parent) : ReadoutLabel(QString(), parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmark
