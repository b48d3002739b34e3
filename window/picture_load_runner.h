// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Loads the picture off the window's thread, showing progress and taking Esc meanwhile.

#include "picture_import.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStatusBar;
class QThread;

namespace quillmark {

// What the window loads a picture with; tests put in a load they can hold up at will.
using PictureLoader = std::function<PictureLoad(const QString&, PictureLoadProgress&)>;

// Runs each load on a thread of its own and waits for it in a local event loop, so that the
// window keeps painting while it drops the user's input, as during an export, with one
// exception: Esc abandons the load. A load that takes longer than a moment shows its
// progress in the status line. Loads abandoned but still decoding are waited for when the
// runner goes.
class PictureLoadRunner : public QObject {
public:
    PictureLoadRunner(QStatusBar* statusLine, PictureLoader loader);
    ~PictureLoadRunner() override;

    void setLoader(PictureLoader loader) { loader_ = std::move(loader); }

    // The load's outcome; none when the user abandoned it.
    std::optional<PictureLoad> load(const QString& fileName);

private:
    void showProgress(const QString& fileName, int permille);
    void forgetFinished();

    QStatusBar* statusLine_;
    PictureLoader loader_;
    std::vector<QThread*> abandoned_;
};

} // namespace quillmark
