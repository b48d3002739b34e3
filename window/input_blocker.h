// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Drops the user's input while the window waits on something it cannot interrupt.

#include <QObject>

#include <functional>

class QEvent;

namespace quillmark {

// Drops the user's input for as long as it exists, as a modal box would: a click or a key
// pressed while the window waits must neither change the digitizer state afterwards nor close
// the window under the work it waits for.
class InputBlocker : public QObject {
    Q_OBJECT
public:
    // onEscape, when given, is called for each press of Esc, which is dropped all the same.
    explicit InputBlocker(std::function<void()> onEscape = {});
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onEscape_;
};

} // namespace quillmark
