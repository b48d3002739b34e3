// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Quillmark: turns a picture of a chart into numbers.

#include "desktop_integration.h"
#include "font_config_warmup.h"
#include "form1.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[]) {
    // An office that dies in the middle of an export must not take this process with it
    // through a write on its closed pipe.
    std::signal(SIGPIPE, SIG_IGN);
    // Reading the font configuration takes about as long as connecting to the display, and
    // the window's first caption needs it; both go on at once.
    quillmark::FontConfigWarmup fonts;
    QApplication app(argc, argv);
    quillmark::joinDesktop(app);
    fonts.wait();
    quillmark::Form1 form;
    form.show();
    return app.exec();
}
