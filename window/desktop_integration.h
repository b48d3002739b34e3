// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// What ties the running program to the desktop it runs on: its name, version and desktop
// entry, its icon, and Qt's own texts in the user's language.

#include <QIcon>

class QApplication;
class QLocale;

namespace quillmark {

// The program's icon, the one the desktop entry names, built into the program so that it
// shows in the build folder as well as installed.
QIcon programIcon();

// Loads Qt's own translations (the open dialog, the message box buttons) for the locale and
// installs them into the application; false when Qt has none for that language, which
// leaves Qt's texts in English.
bool installQtTranslations(QApplication& app, const QLocale& locale);

// Everything above for the user's locale, to be done before the window is made.
void joinDesktop(QApplication& app);

} // namespace quillmark
