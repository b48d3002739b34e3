// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "caption_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

namespace quillmark {
namespace {

constexpr double kSmallestPointSize = 6.0;

QString shownText(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    return {};
}

// The room the caption has: the control's width less what its style draws around the text.
int roomForText(QWidget* control) {
    QStyle* style = control->style();
    if (qobject_cast<QPushButton*>(control)) {
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
        return control->width() - margin - 2 * frame;
    }
    if (qobject_cast<QCheckBox*>(control)) {
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, control);
        const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, control);
        return control->width() - indicator - spacing;
    }
    return control->width();
}

} // namespace

void fitCaption(QWidget* control) {
    const QString text = shownText(control);
    if (text.isEmpty()) {
        return;
    }
    QFont font = control->font();
    if (font.pointSizeF() <= 0) {
        return;
    }
    for (;;) {
        const QFontMetrics metrics(font);
        const int needed = metrics.size(Qt::TextShowMnemonic, text).width();
        if (needed <= roomForText(control) || font.pointSizeF() - 0.5 < kSmallestPointSize) {
            break;
        }
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    // A caption that fits keeps the font it inherits: setting it anyway would cost every
    // control a font change at start for nothing.
    if (font != control->font()) {
        control->setFont(font);
    }
}

} // namespace quillmark
