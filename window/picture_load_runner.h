// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Loads the picture off the window's thread, showing progress and taking Esc meanwhile.

#include "picture_import.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QStatusBar;

namespace quillmark {

class InputBlocker;

// What the window loads a picture with; tests put in a load they can hold up at will.
using PictureLoader = std::function<PictureLoad(const QString&, PictureLoadProgress&)>;

// Runs each load on a worker while the window keeps painting and drops the user's input, as
// during an export, with one exception: Esc abandons the load. A load that takes longer than
// a moment shows its progress in the status line. Loads abandoned but still decoding are
// waited for when the runner goes.
class PictureLoadRunner : public QObject {
public:
    using Ended = std::function<void(std::optional<PictureLoad>)>;

    PictureLoadRunner(QStatusBar* statusLine, PictureLoader loader);
    ~PictureLoadRunner() override;
    PictureLoadRunner(const PictureLoadRunner&) = delete;
    PictureLoadRunner& operator=(const PictureLoadRunner&) = delete;

    void setLoader(PictureLoader loader) { loader_ = std::move(loader); }

    // Starts the load; ended is called on this thread with its outcome, none when the user
    // abandoned it. One load at a time.
    void start(const QString& fileName, Ended ended);

private:
    void abandon();
    void finish(std::optional<PictureLoad> outcome);
    void showProgress();

    QStatusBar* statusLine_;
    PictureLoader loader_;
    // First in, last out: it waits for abandoned loads when the runner goes. Each load has a
    // thread of its own, so that one abandoned but still decoding holds up no other.
    QThreadPool workers_;
    std::unique_ptr<QFutureWatcher<PictureLoad>> watcher_; // the load under way
    std::shared_ptr<PictureLoadProgress> progress_;
    std::unique_ptr<InputBlocker> blocker_;
    QTimer progressTimer_;
    QString fileName_;
    Ended ended_;
};

} // namespace quillmark
