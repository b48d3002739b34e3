// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "desktop_integration.h"

#include "icon_pixels.h"
#include "program_identity.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

namespace quillmark {

QIcon programIcon() {
    QIcon icon;
    for (const IconPixels& size : iconPixels()) {
        // The image only wraps the bytes at size.argb, so they must outlive it. Rows are packed at
        // four bytes a pixel: a width of 48 gives a stride of 192.
        const QImage pixels(reinterpret_cast<const uchar*>(size.argb), size.width, size.height,
                            size.width * 4, QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

bool installQtTranslations(QApplication& app, const QLocale& locale) {
    auto* translator = new QTranslator(&app);
    // Tries the locale's names from specific to general, so German in Germany looks for
    // qtbase_de_DE, then qtbase_de.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Installing does not take ownership; the parent app keeps the translator alive.
    QApplication::installTranslator(translator);
    return true;
}

void joinDesktop(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    // A desktop shell matches the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(programIcon());
    // The result is ignored, since a missing translation must not stop the start. QLocale() is the
    // default locale, so any QLocale::setDefault has to come earlier.
    installQtTranslations(app, QLocale());
}

} // namespace quillmark
