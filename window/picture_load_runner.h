// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Loads the picture off the window's thread, showing progress and taking Esc meanwhile, and
// brings the rows of a large picture to the screen as they are decoded.

#include "picture_import.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QStatusBar;

namespace quillmark {

class BusyWait;
class PictureBox;

// What the window loads a picture with; tests put in a load they can hold up at will.
using PictureLoader = std::function<PictureLoad(const QString&, PictureLoadProgress&)>;

// Runs each load on a worker while the window keeps painting and drops the user's input, as
// during an export, with one exception: Esc abandons the load. A load that takes longer than
// a moment shows its progress in the status line.
//
// The load's action ends as soon as the rows the window shows are in: a picture taller than
// that is handed over with its first rows, and the rest of it comes into the picture area
// while the window is the user's again. A failure of the rest goes to the status line, and
// the rows in stay. The rest of a picture stops when another picture takes its place (a
// later load handing over its own), not before, so that a load abandoned or failed leaves the
// picture there was to come in whole. Loads abandoned but still decoding are waited for when
// the runner goes.
class PictureLoadRunner : public QObject {
    Q_OBJECT
public:
    // The load's outcome at the end of its action, none when the user abandoned it: a
    // failure, or the picture with its first rowsIn rows in (all of them, or the rows the
    // window shows, with the rest to follow).
    using Ended = std::function<void(std::optional<PictureLoad> outcome, int rowsIn)>;

    PictureLoadRunner(QStatusBar* statusLine, PictureBox* pictureArea, PictureLoader loader);
    ~PictureLoadRunner() override;
    PictureLoadRunner(const PictureLoadRunner&) = delete;
    PictureLoadRunner& operator=(const PictureLoadRunner&) = delete;

    void setLoader(PictureLoader loader) { loader_ = std::move(loader); }

    // Makes the first load start fast, on the thread it will run on, while the user chooses
    // the file: the open dialog is about to show. Does its work once; what it readies stays.
    void prepare();

    // Starts the load; ended is called on this thread. firstRows: how many rows from the top
    // the window shows. One load at a time.
    void start(const QString& fileName, int firstRows, Ended ended);

    // Whether the rest of a picture already shown is still coming in.
    bool restUnderWay() const { return rest_ != nullptr; }

private:
    struct Load;

    void abandon();
    void firstPartIn(std::uint64_t id, QImage picture);
    void finished(std::uint64_t id);
    void endAction(std::optional<PictureLoad> outcome, int rowsIn);
    void stopRest();
    void showProgress();
    void showRowsIn();

    QStatusBar* statusLine_;
    PictureBox* pictureArea_;
    PictureLoader loader_;
    // First in, last out: it waits for abandoned loads when the runner goes. Each load has a
    // thread of its own, so that one abandoned but still decoding holds up no other.
    QThreadPool workers_;
    std::unique_ptr<Load> current_; // the load whose action is under way
    std::unique_ptr<Load> rest_;    // the load whose picture is shown, still decoding
    std::uint64_t loadsStarted_ = 0;
    bool prepared_ = false;
    std::unique_ptr<BusyWait> wait_;
    QTimer progressTimer_;
    QTimer rowsTimer_;
    Ended ended_;
};

} // namespace quillmark
