// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_load_runner.h"

#include "input_blocker.h"

#include <QApplication>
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
// Abandoned loads end at their decoder's next look at the stop flag; until then each keeps
// its thread, and a new load must not queue behind them.
constexpr int kMostLoadsAtOnce = 64;

QString formText(const char* text) {
    return QCoreApplication::translate("Form1", text);
}

} // namespace

PictureLoadRunner::PictureLoadRunner(QStatusBar* statusLine, PictureLoader loader)
    : statusLine_(statusLine), loader_(std::move(loader)) {
    workers_.setMaxThreadCount(kMostLoadsAtOnce);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        progressTimer_.setInterval(kProgressEveryMs);
        showProgress();
    });
}

PictureLoadRunner::~PictureLoadRunner() {
    if (progress_) {
        progress_->stop = true; // the window goes: so does the load under way
    }
    if (blocker_) {
        QApplication::restoreOverrideCursor();
    }
}

void PictureLoadRunner::start(const QString& fileName, Ended ended) {
    fileName_ = fileName;
    ended_ = std::move(ended);
    // The decoder writes the progress and reads the stop flag; the window does the opposite.
    progress_ = std::make_shared<PictureLoadProgress>();
    blocker_ = std::make_unique<InputBlocker>([this] { abandon(); });
    QApplication::setOverrideCursor(Qt::BusyCursor);
    progressTimer_.start(kMomentMs);
    watcher_ = std::make_unique<QFutureWatcher<PictureLoad>>();
    connect(watcher_.get(), &QFutureWatcherBase::finished, this,
            [this] { finish(watcher_->future().takeResult()); });
    watcher_->setFuture(
        QtConcurrent::run(&workers_, [loader = loader_, fileName,
                                      progress = progress_](QPromise<PictureLoad>& promise) {
            // Abandoned before it could start: not even the file is opened.
            if (!promise.isCanceled()) {
                promise.addResult(loader(fileName, *progress));
            }
        }));
}

void PictureLoadRunner::abandon() {
    if (!watcher_) {
        return; // a second Esc before the first is handled
    }
    progress_->stop = true;
    watcher_->cancel();
    // Its picture, should it still come, goes with the load; the window learns of the end
    // from its own event loop, not from inside the key's delivery.
    watcher_.reset();
    QMetaObject::invokeMethod(
        this, [this] { finish(std::nullopt); }, Qt::QueuedConnection);
}

void PictureLoadRunner::finish(std::optional<PictureLoad> outcome) {
    // The watcher goes after this call: it is the sender of the signal being handled.
    if (watcher_) {
        watcher_.release()->deleteLater();
    }
    progress_.reset();
    progressTimer_.stop();
    blocker_.reset();
    QApplication::restoreOverrideCursor();
    // Taken out first: the window's action it carries ends when it goes, after the call.
    const Ended ended = std::exchange(ended_, nullptr);
    ended(std::move(outcome));
}

void PictureLoadRunner::showProgress() {
    const QString name = QFileInfo(fileName_).fileName();
    const int permille = progress_->permille;
    statusLine_->showMessage(
        permille < 0 ? formText("Loading \u201c%1\u201d \u2026 Esc stops it.").arg(name)
                     : formText("Loading \u201c%1\u201d \u2026 %2 % \u2013 Esc stops it.")
                           .arg(name)
                           .arg(permille / 10));
}

} // namespace quillmark
