// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "picture_load_runner.h"

#include "input_blocker.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace quillmark {
namespace {

// How long a load may take before the status line shows that it is under way.
constexpr int kMomentMs = 300;
constexpr int kProgressEveryMs = 100;

// What the thread that loads and the thread that waits share; it lives as long as either.
struct SharedLoad {
    PictureLoadProgress progress;
    std::optional<PictureLoad> result;
};

QString formText(const char* text) {
    return QCoreApplication::translate("Form1", text);
}

} // namespace

PictureLoadRunner::PictureLoadRunner(QStatusBar* statusLine, PictureLoader loader)
    : statusLine_(statusLine), loader_(std::move(loader)) {}

PictureLoadRunner::~PictureLoadRunner() {
    for (QThread* thread : abandoned_) {
        thread->wait();
        delete thread;
    }
}

void PictureLoadRunner::forgetFinished() {
    std::erase_if(abandoned_, [](QThread* thread) {
        if (!thread->isFinished()) {
            return false;
        }
        thread->wait();
        delete thread;
        return true;
    });
}

std::optional<PictureLoad> PictureLoadRunner::load(const QString& fileName) {
    forgetFinished();
    auto shared = std::make_shared<SharedLoad>();
    QThread* thread = QThread::create([shared, loader = loader_, fileName] {
        shared->result = loader(fileName, shared->progress);
    });
    bool abandoned = false;
    {
        QEventLoop loop;
        // Queued across threads, so the end of a load that finishes before the loop runs is
        // not lost.
        connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        const InputBlocker blocker([&] {
            abandoned = true;
            shared->progress.stop = true;
            loop.quit();
        });
        QApplication::setOverrideCursor(Qt::BusyCursor);
        QTimer progress;
        connect(&progress, &QTimer::timeout, &loop, [&] {
            progress.setInterval(kProgressEveryMs);
            showProgress(fileName, shared->progress.permille);
        });
        progress.start(kMomentMs);
        thread->start();
        loop.exec();
        QApplication::restoreOverrideCursor();
    }
    if (abandoned && !thread->isFinished()) {
        // It stops at its next look at the flag; its picture, if any, is dropped with it.
        abandoned_.push_back(thread);
        return std::nullopt;
    }
    thread->wait();
    delete thread;
    if (abandoned) {
        return std::nullopt;
    }
    return std::move(shared->result);
}

void PictureLoadRunner::showProgress(const QString& fileName, int permille) {
    const QString name = QFileInfo(fileName).fileName();
    statusLine_->showMessage(
        permille < 0 ? formText("Loading \u201c%1\u201d \u2026 Esc stops it.").arg(name)
                     : formText("Loading \u201c%1\u201d \u2026 %2 % \u2013 Esc stops it.")
                           .arg(name)
                           .arg(permille / 10));
}

} // namespace quillmark
