// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "busy_wait.h"

#include <QApplication>

namespace quillmark {

BusyWait::BusyWait(Qt::CursorShape cursor, std::function<void()> onEscape)
    : blocker_(std::move(onEscape)) {
    QApplication::setOverrideCursor(cursor);
}

BusyWait::~BusyWait() {
    QApplication::restoreOverrideCursor();
}

} // namespace quillmark
