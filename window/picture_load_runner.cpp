// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_load_runner.h"

#include "busy_wait.h"
#include "load_warm_up.h"
#include "picture_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPromise>
#include <QStatusBar>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace quillmark {
namespace {

// How long a load may take before the status line shows that it is under way.
constexpr int kMomentMs = 300;
constexpr int kProgressEveryMs = 100;
// Rows coming in are shown at about the screen's refresh.
constexpr int kRowsEveryMs = 16;
// Abandoned loads end at their decoder's next look at the stop flag; until then each keeps
// its thread, and a new load must not queue behind them.
constexpr int kMostLoadsAtOnce = 64;

QString formText(const char* text) {
    return QCoreApplication::translate("Form1", text);
}

} // namespace

// One load on a worker. The decoder writes the progress and reads the stop flag; the window
// does the opposite.
struct PictureLoadRunner::Load {
    std::uint64_t id = 0;
    QString fileName;
    std::shared_ptr<PictureLoadProgress> progress = std::make_shared<PictureLoadProgress>();
    std::unique_ptr<QFutureWatcher<PictureLoad>> watcher =
        std::make_unique<QFutureWatcher<PictureLoad>>();

    // Its picture, should it still come, goes with it.
    ~Load() {
        progress->stop = true;
        if (watcher) {
            watcher->cancel();
        }
    }

    // What it came to; the watcher goes after the signal being handled, which it sent.
    PictureLoad takeOutcome() {
        PictureLoad outcome = watcher->future().takeResult();
        watcher.release()->deleteLater();
        return outcome;
    }
};

PictureLoadRunner::PictureLoadRunner(QStatusBar* statusLine, PictureBox* pictureArea,
                                     PictureLoader loader)
    : statusLine_(statusLine), pictureArea_(pictureArea), loader_(std::move(loader)) {
    workers_.setMaxThreadCount(kMostLoadsAtOnce);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        progressTimer_.setInterval(kProgressEveryMs);
        showProgress();
    });
    rowsTimer_.setInterval(kRowsEveryMs);
    connect(&rowsTimer_, &QTimer::timeout, this, &PictureLoadRunner::showRowsIn);
}

// The window goes: so do the loads under way, and the cursor comes back with the wait.
PictureLoadRunner::~PictureLoadRunner() = default;

void PictureLoadRunner::start(const QString& fileName, int firstRows, Ended ended) {
    ended_ = std::move(ended);
    current_ = std::make_unique<Load>();
    Load& load = *current_;
    load.id = ++loadsStarted_;
    load.fileName = fileName;
    load.progress->firstRows = firstRows;
    // Called on the worker: the picture crosses to this thread as a shared image, which
    // neither side changes through its own copy.
    load.progress->firstPart = [this, id = load.id](const QImage& picture) {
        QMetaObject::invokeMethod(
            this, [this, id, picture] { firstPartIn(id, picture); }, Qt::QueuedConnection);
    };
    connect(load.watcher.get(), &QFutureWatcherBase::finished, this,
            [this, id = load.id] { finished(id); });
    load.watcher->setFuture(
        QtConcurrent::run(&workers_, [loader = loader_, fileName,
                                      progress = load.progress](QPromise<PictureLoad>& promise) {
            // Abandoned before it could start: not even the file is opened.
            if (!promise.isCanceled()) {
                promise.addResult(loader(fileName, *progress));
            }
        }));
    progressTimer_.start(kMomentMs);
    // The input is held from the next turn of the event loop: the open dialog that took the
    // name starts the load before it closes, and a blocker now would refuse it its close.
    // After the worker has the load, too: the busy cursor waits on the display.
    QMetaObject::invokeMethod(
        this,
        [this, id = load.id] {
            if (current_ && current_->id == id) {
                wait_ = std::make_unique<BusyWait>(Qt::BusyCursor, [this] { abandon(); });
            }
        },
        Qt::QueuedConnection);
}

void PictureLoadRunner::prepare() {
    // Once: the decoders' code stays paged in, and a later load's thread finds the memory
    // arena an earlier thread left. The thread it runs on stays in the pool, idle, and takes
    // the first load.
    if (prepared_) {
        return;
    }
    prepared_ = true;
    static_cast<void>(QtConcurrent::run(&workers_, warmUpPictureLoad));
}

void PictureLoadRunner::abandon() {
    if (!current_) {
        return; // a second Esc before the first is handled
    }
    current_.reset();
    // The window learns of the end from its own event loop, not from inside the key's
    // delivery.
    QMetaObject::invokeMethod(
        this, [this] { endAction(std::nullopt, 0); }, Qt::QueuedConnection);
}

void PictureLoadRunner::firstPartIn(std::uint64_t id, QImage picture) {
    if (!current_ || current_->id != id) {
        return; // abandoned meanwhile
    }
    stopRest();
    rest_ = std::move(current_);
    rowsTimer_.start();
    const int rowsIn = rest_->progress->rowsIn.load(std::memory_order_acquire);
    endAction(PictureLoad(std::move(picture)), rowsIn);
}

void PictureLoadRunner::finished(std::uint64_t id) {
    if (current_ && current_->id == id) {
        PictureLoad outcome = current_->takeOutcome();
        current_.reset();
        const auto* picture = std::get_if<QImage>(&outcome);
        if (picture != nullptr) {
            stopRest(); // its picture is replaced
        }
        const int rowsIn = picture != nullptr ? picture->height() : 0;
        endAction(std::move(outcome), rowsIn);
        return;
    }
    if (!rest_ || rest_->id != id) {
        return;
    }
    const PictureLoad outcome = rest_->takeOutcome();
    rowsTimer_.stop();
    if (const auto* failure = std::get_if<PictureLoadError>(&outcome)) {
        showRowsIn(); // those the decoder wrote before it failed
        statusLine_->showMessage(failure->message);
    } else {
        pictureArea_->showRowsIn(pictureArea_->picture().height());
    }
    rest_.reset();
}

void PictureLoadRunner::endAction(std::optional<PictureLoad> outcome, int rowsIn) {
    progressTimer_.stop();
    wait_.reset();
    endWith(ended_, std::move(outcome), rowsIn);
}

void PictureLoadRunner::stopRest() {
    rowsTimer_.stop();
    rest_.reset();
}

void PictureLoadRunner::showProgress() {
    if (!current_) {
        return;
    }
    const QString name = QFileInfo(current_->fileName).fileName();
    const int permille = current_->progress->permille;
    statusLine_->showMessage(
        permille < 0 ? formText("Loading \u201c%1\u201d \u2026 Esc stops it.").arg(name)
                     : formText("Loading \u201c%1\u201d \u2026 %2 % \u2013 Esc stops it.")
                           .arg(name)
                           .arg(permille / 10));
}

void PictureLoadRunner::showRowsIn() {
    if (rest_) {
        pictureArea_->showRowsIn(rest_->progress->rowsIn.load(std::memory_order_acquire));
    }
}

} // namespace quillmark
