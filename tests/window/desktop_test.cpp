// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The program as the desktop sees it: its desktop entry name, version and icon, and Qt's
// own texts in the user's language while the window's texts stay as they are.

#include "desktop_integration.h"
#include "program_identity.h"
#include "window_test_support.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace quillmark;
using namespace quillmark::test;

namespace {

QString cancelText() {
    QMessageBox box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(QMessageBox::Cancel)->text();
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void identityAndIcon();
    void qtSpeaksTheUsersLanguage();
};

void DesktopTest::identityAndIcon() {
    joinDesktop(*qApp);
    QCOMPARE(QGuiApplication::desktopFileName(), QString("io.github.quillmark.Quillmark"));
    QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(kDesktopId));
    QCOMPARE(QApplication::applicationVersion(), QString::fromLatin1(kProgramVersion));

    // The icon is drawn, not merely named: a missing or blank drawing gives no pixels.
    const QImage icon = programIcon().pixmap(64).toImage();
    QVERIFY(!icon.isNull());
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            opaque += qAlpha(icon.pixel(x, y)) == 255 ? 1 : 0;
        }
    }
    QVERIFY2(opaque > icon.width() * icon.height() / 2, qPrintable(QString::number(opaque)));

    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->windowIcon().pixmap(64).toImage(), icon);
    QCOMPARE(QApplication::windowIcon().pixmap(64).toImage(), icon); // for its dialogs too
}

// A language Qt has no texts for leaves them in English; German then translates Qt's own
// buttons but none of the window's texts.
void DesktopTest::qtSpeaksTheUsersLanguage() {
    QVERIFY(!installQtTranslations(*qApp, QLocale(QLocale::Swahili, QLocale::Kenya)));
    QCOMPARE(cancelText(), QString("Cancel"));

    QVERIFY(installQtTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)));
    QCOMPARE(cancelText(), QString("Abbrechen"));

    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->controls().cmdImport->text(), QString("&Import Curve"));
    QCOMPARE(form->windowTitle(), QString("Quillmark"));
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
