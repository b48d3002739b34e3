// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// The window as it opens, and the keyboard: focus, tab walk, access keys, Enter and Esc.

#include "desktop_integration.h"
#include "drawing_surface.h"
#include "line_shape.h"
#include "picture_box.h"
#include "program_identity.h"
#include "window_test_support.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <optional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Opens the window fresh, holds it against literal expectations, then drives it with single keys
// and checks where they lead. controls() returns one ControlCase per control,
// eachControlAsItOpens_data() turns each into a QtTest row, and eachControlAsItOpens() fetches the
// row and compares it with the live widget. Lines, stacking and the picture area have a test of
// their own, because their properties do not fit that table. The keyboard tests read the outcome
// from the focus, the digitizer state and the modals that appear. Each test asks shownForm() for
// its window and stops at once if it gets none.
struct ControlCase {
    const char* name;
    // A lookup and not a widget pointer, because the table is built before the row's window
    // exists; the test calls it with its own form.
    std::function<QWidget*(const Form1&)> control;
    QString text;
    QString accessibleName;
    int left, top, width, height; // twips
    // False only in the two lblMsg1 rows. The rows are filled by position, so a row that gives a
    // colour has to spell out true here first.
    bool visible = true;
    // Left empty, the test expects the application palette's own text colour for that kind of
    // widget.
    std::optional<QColor> textColour{};       // of a text box or a label
    // Left empty, a text box must have the palette's base, and a label must not fill its
    // background at all.
    std::optional<QColor> backgroundColour{}; // base of a text box, fill of a label
};

// QAbstractButton covers both the push buttons and the check boxes. An unknown kind of widget
// gives "<no text>" and not an empty string, because some rows expect empty text and would
// otherwise pass by accident.
QString textOf(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* box = qobject_cast<const QLineEdit*>(widget)) {
        return box->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    return "<no text>";
}

const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);
const QColor lightGreen(192, 255, 192);
const QColor lightRed(255, 192, 192);
const QColor lightYellow(255, 255, 192);
const QColor black(0, 0, 0);

// Builds the table anew at each call and needs no window. The names become the row names in the
// test's output, so keep them distinct.
std::vector<ControlCase> controls() {
    // Turns a pointer to a member of Form1Controls into the lookup a row needs. A member that
    // holds several widgets must be given its index; the default of -1 is for single pointers,
    // where it is not read.
    auto control = [](auto member, int i = -1) {
        // Member and index are captured by value, because the returned lambda lives on in the
        // table after this call has ended.
        return [member, i](const Form1& f) -> QWidget* {
            // The choice falls at compile time, since neither return statement would compile for
            // the other kind of member: cmdImport is a pointer and is returned as it is, txtX is
            // subscripted. The reference has to be stripped first, because is_pointer_v is false
            // for a reference to a pointer.
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(f.controls().*member)>>) {
                return f.controls().*member;
            } else {
                return (f.controls().*member)[i];
            }
        };
    };
    // The text keeps the & that marks the access key, while the accessible name is expected
    // without it. The four numbers are left, top, width and height, so cmdImport's 720, 240, 1215,
    // 375 come to 48, 16, 81, 25 in pixels.
    return {
        {"cmdImport", control(&Form1Controls::cmdImport), "&Import Curve", "Import Curve", 720, 240,
         1215, 375},
        {"cmdMargine", control(&Form1Controls::cmdMargine), "&Margines", "Margines", 720, 840, 1215,
         375},
        {"txtX(0)", control(&Form1Controls::txtX, 0), "1", "x min", 1320, 1920, 855, 375, true,
         red},
        {"txtY(0)", control(&Form1Controls::txtY, 0), "0", "y min", 1320, 2400, 855, 375, true,
         red},
        {"txtX(1)", control(&Form1Controls::txtX, 1), "1000", "x max", 2280, 1920, 855, 375, true,
         red},
        {"txtY(1)", control(&Form1Controls::txtY, 1), "16", "y max", 2280, 2400, 855, 375, true,
         red},
        {"Label1(0)", control(&Form1Controls::Label1, 0), "x", "x", 720, 1920, 495, 255},
        {"Label2(0)", control(&Form1Controls::Label2, 0), "y", "y", 720, 2400, 495, 255},
        {"Label1(1)", control(&Form1Controls::Label1, 1), "min", "min", 1440, 1560, 495, 255},
        {"Label2(1)", control(&Form1Controls::Label2, 1), "max", "max", 2520, 1560, 495, 255},
        {"cmdCollect", control(&Form1Controls::cmdCollect), "&Collect Data", "Collect Data", 840,
         3480, 1215, 375},
        {"cmdExport", control(&Form1Controls::cmdExport), "&Export to Excel", "Export to Excel",
         840, 3960, 1215, 375},
        {"txtY(2)", control(&Form1Controls::txtY, 2), "", "y value", 3240, 2400, 855, 375, true,
         blue, lightGreen},
        {"txtX(2)", control(&Form1Controls::txtX, 2), "", "x value", 3240, 1920, 855, 375, true,
         blue, lightGreen},
        {"ChkLogx", control(&Form1Controls::ChkLogx), "log x", "log x", 1080, 3000, 975, 255},
        {"ChkLogy", control(&Form1Controls::ChkLogy), "log y", "log y", 2280, 3000, 975, 255},
        {"Label3(0)", control(&Form1Controls::Label3, 0), "1)", "step 1", 240, 240, 255, 255},
        {"Label3(1)", control(&Form1Controls::Label3, 1), "2)", "step 2", 240, 840, 255, 255},
        {"Label3(2)", control(&Form1Controls::Label3, 2), "3)", "step 3", 240, 1920, 255, 255},
        {"Label3(3)", control(&Form1Controls::Label3, 3), "4)", "step 4", 240, 2520, 255, 255},
        {"Label3(4)", control(&Form1Controls::Label3, 4), "5)", "step 5", 240, 3000, 255, 255},
        {"Label3(5)", control(&Form1Controls::Label3, 5), "6)", "step 6", 240, 3600, 255, 255},
        {"Label3(6)", control(&Form1Controls::Label3, 6), "7)", "step 7", 240, 4080, 255, 255},
        {"Label2(2)", control(&Form1Controls::Label2, 2), "value", "value", 3360, 1560, 495, 255},
        {"Label4(0)", control(&Form1Controls::Label4, 0), "x =", "x =", 360, 4800, 375, 255},
        {"Label4(1)", control(&Form1Controls::Label4, 1), "y =", "y =", 360, 5160, 375, 255},
        {"lblx", control(&Form1Controls::lblx), "", "pointer x", 840, 4800, 1455, 255, true, black,
         lightYellow},
        {"lbly", control(&Form1Controls::lbly), "", "pointer y", 840, 5160, 1455, 255, true, black,
         lightYellow},
        {"lblMsg1(0)", control(&Form1Controls::lblMsg1, 0), "Start Drag from This Side",
         "Start Drag from This Side", 2160, 240, 1935, 255, false, black, lightRed},
        {"lblMsg1(1)", control(&Form1Controls::lblMsg1, 1), "Stop Drag This Side",
         "Stop Drag This Side", 12000, 6720, 1575, 255, false, black, lightRed},
    };
}

// Fifteen twips make one pixel here. The division drops any remainder, but each measure in the
// table is a multiple of 15, so nothing is lost; keep new rows to such multiples or the expected
// place is rounded down.
QRect pixels(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

// The buttons pressed while input runs, by name. Every action, and so every dialog and
// message of the window, begins at a button's click, and a click comes with its press: at
// once for Enter, a moment before the click for an access key. Input that pressed no button
// and left no action under way cannot open a dialog later.
QStringList buttonsPressedBy(const Form1& form, const std::function<void()>& input) {
    QStringList pressed;
    // Context object of the connections below. It is declared after the list and so destroyed
    // before it, which cuts the connections while the list they write to still exists.
    QObject watch;
    const std::pair<const char*, QPushButton*> buttons[] = {
        {"cmdImport", form.controls().cmdImport},
        {"cmdMargine", form.controls().cmdMargine},
        {"cmdCollect", form.controls().cmdCollect},
        {"cmdExport", form.controls().cmdExport}};
    for (const auto& [name, button] : buttons) {
        QObject::connect(button, &QAbstractButton::pressed, &watch,
                         [&pressed, name = name] { pressed << name; });
    }
    // The connections stand before the input runs and end with this function, so a press that came
    // after input() returned would not be counted.
    input();
    return pressed;
}

} // namespace

// QtTest runs the private slots as tests in the order declared, with initTestCase() once before
// them all. A slot whose name ends in _data supplies the rows for the slot of the same name
// without that ending.
class LayoutTest : public QObject {
    Q_OBJECT
private slots:
    // The program joins the desktop before it makes the window; the window's icon is the
    // program's from then on.
    void initTestCase() { joinDesktop(*qApp); }
    void startState();
    void eachControlAsItOpens_data();
    void eachControlAsItOpens();
    void linesAndPictureArea();
    void resizingMovesNothing();
    void tabWalk();
    void accessKeysFromATextBox_data();
    void accessKeysFromATextBox();
    void enterAndEscape_data();
    void enterAndEscape();
};

// Checks what belongs to the window as a whole: title, size, focus, digitizer state, revision note
// and icon. The single controls are left to eachControlAsItOpens().
void LayoutTest::startState() {
    auto form = shownForm();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QString("Quillmark"));
    QCOMPARE(form->clientArea()->size(), QSize(1016, 714));
    // The status bar starts below the 714 pixels of the client area and takes nothing away from
    // them.
    QVERIFY(form->statusBar()->geometry().top() >= 714);
    QCOMPARE(QApplication::focusWidget(), form->controls().cmdImport);
    QVERIFY(!form->controls().ChkLogx->isChecked());
    QVERIFY(!form->controls().ChkLogy->isChecked());
    // Compares the whole state with a default-constructed one, so a field that opens with any
    // other value fails here.
    QCOMPARE(form->state(), DigitizerState{});
    // The revision note names the release the build was made from (major.minor of the
    // version), on one line that fits.
    const QString release = QString::fromLatin1(kProgramVersion).section('.', 0, 1);
    // section() keeps the first two parts of the version, so that 4.5.6 would give "Revision 4.5,
    // the Qt 6 edition".
    QCOMPARE(form->controls().Label5->text(),
             QString("Revision %1, the Qt 6 edition").arg(release));
    QVERIFY(!form->controls().Label5->text().contains('\n'));
    // The label has 3615 twips, or 241 pixels, of room. The size hint is the width the text needs
    // in the font in use, so a longer note or a wider font fails here before it is cut off.
    QVERIFY(form->controls().Label5->sizeHint().width() <= 3615 / 15);
    QCOMPARE(
        QAccessible::queryAccessibleInterface(form->controls().Image1)->text(QAccessible::Name),
        QString("chart picture"));
    QVERIFY(!form->windowIcon().pixmap(64).isNull());

    // The colours reach the screen, not only the palettes.
    const QImage shot = form->clientArea()->grab().toImage();
    // The grabbed image is measured in device pixels and the geometries in logical ones. At a
    // ratio of 2 the point (10, 20) is read at (20, 40); without the scaling the wrong pixels
    // would be read on such a screen.
    const qreal ratio = shot.devicePixelRatio();
    auto pixelAt = [&](QPoint p) { return shot.pixelColor((QPointF(p) * ratio).toPoint()); };
    // Both probed controls open empty and without the focus, so no letter or caret lies over the
    // background at their centre.
    QCOMPARE(pixelAt(form->controls().lblx->geometry().center()), lightYellow);
    QCOMPARE(pixelAt(form->controls().txtX[2]->geometry().center()), lightGreen);
}

// Each control as the window opens: place, text, name for a screen reader, colours.
void LayoutTest::eachControlAsItOpens_data() {
    QTest::addColumn<ControlCase>("c");
    for (const ControlCase& c : controls()) {
        QTest::newRow(c.name) << c;
    }
}

// The first checks hold for every row. The three casts below then add what applies to a text box,
// a label or a push button; a check box matches none of them and gets the common checks only.
void LayoutTest::eachControlAsItOpens() {
    QFETCH(ControlCase, c);
    auto form = shownForm();
    QVERIFY(form);
    QWidget* w = c.control(*form);
    QVERIFY(w != nullptr);
    QVERIFY(form->clientArea()->isAncestorOf(w));
    // Whichever widget holds it, its place is counted from the client area's origin.
    QCOMPARE_EQ(w->mapTo(form->clientArea(), QPoint(0, 0)), w->pos());
    QCOMPARE_EQ(textOf(w), c.text);
    // As a screen reader asks for it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    QVERIFY(accessible != nullptr);
    QCOMPARE_EQ(accessible->text(QAccessible::Name), c.accessibleName);
    QCOMPARE_EQ(w->geometry(), pixels(c.left, c.top, c.width, c.height));
    QCOMPARE_EQ(w->isVisible(), c.visible);
    QVERIFY(w->isEnabled());
    if (auto* box = qobject_cast<QLineEdit*>(w)) {
        // QApplication::palette(box) is the default for this class of widget, so a row without a
        // colour states that the window has not changed it.
        QCOMPARE_EQ(box->palette().color(QPalette::Text),
                    c.textColour.value_or(QApplication::palette(box).color(QPalette::Text)));
        QCOMPARE_EQ(box->palette().color(QPalette::Base),
                    c.backgroundColour.value_or(QApplication::palette(box).color(QPalette::Base)));
        QCOMPARE_EQ(box->maxLength(), 32767); // Qt's own: no limit of the window's
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Without a fill, what lies behind the label shows through, so the flag must be set
        // exactly when the row names a background.
        QCOMPARE_EQ(label->autoFillBackground(), c.backgroundColour.has_value());
        if (c.backgroundColour) {
            QCOMPARE_EQ(label->palette().color(QPalette::Window), *c.backgroundColour);
        }
        QCOMPARE_EQ(
            label->palette().color(QPalette::WindowText),
            c.textColour.value_or(QApplication::palette(label).color(QPalette::WindowText)));
        QCOMPARE_EQ(label->focusPolicy(), Qt::NoFocus);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // Qt marks an auto-default button as default only while it has the focus.
        QVERIFY(button->autoDefault());
        // Among the four buttons only cmdImport is expected to be the default, because it holds
        // the focus when the window opens.
        QCOMPARE_EQ(button->isDefault(), button == form->controls().cmdImport);
    }
}

// The geometries in this test are in pixels already, unlike those of the table, and do not go
// through pixels().
void LayoutTest::linesAndPictureArea() {
    auto form = shownForm();
    QVERIFY(form);
    struct LineCase {
        const char* name;
        LineShape* line;
        QRect geometry;
        bool visible;
        QColor colour;
    };
    // Line1 and Line2 are expected in the window's own text colour, read from the live form, so
    // the check holds under a dark palette too.
    const QColor text = form->palette().color(QPalette::WindowText);
    const QColor purple(192, 0, 192);
    const LineCase lines[] = {
        {"Line1", form->controls().Line1, QRect(40, 120, 232, 1), true, text},
        {"Line2", form->controls().Line2, QRect(80, 104, 1, 80), true, text},
        {"Line3", form->controls().Line3, QRect(304, 24, 1, 216), false, purple},
        {"Line4", form->controls().Line4, QRect(320, 24, 312, 1), false, purple},
    };
    for (const LineCase& c : lines) {
        QCOMPARE_EQ(c.line->geometry(), c.geometry);
        QVERIFY2(c.line->isVisible() == c.visible, c.name);
        QCOMPARE_EQ(c.line->colour(), c.colour);
        // The lines must let the mouse through, or a press that lands on one would not reach the
        // widget beneath it.
        QVERIFY2(c.line->testAttribute(Qt::WA_TransparentForMouseEvents), c.name);
    }
    // The rules lie in front of the headings they cross.
    const QObjectList headings = form->controls().Line1->parentWidget()->children();
    for (QLabel* heading :
         {form->controls().Label1[0], form->controls().Label2[0], form->controls().Label1[1],
          form->controls().Label2[1], form->controls().Label2[2]}) {
        // The indexes can only be compared among children of one parent. A heading held elsewhere
        // would give -1 from indexOf() and pass the two checks below without being tested.
        QVERIFY(heading->parentWidget() == form->controls().Line1->parentWidget());
        QVERIFY(headings.indexOf(form->controls().Line1) > headings.indexOf(heading));
        QVERIFY(headings.indexOf(form->controls().Line2) > headings.indexOf(heading));
    }
    // The crosshair, the second guide and the frame lie in front of the picture.
    const QObjectList stack = form->clientArea()->children();
    for (QWidget* front : {static_cast<QWidget*>(form->controls().Line3),
                           static_cast<QWidget*>(form->controls().Line4),
                           static_cast<QWidget*>(form->controls().lblMsg1[1]),
                           static_cast<QWidget*>(form->controls().surface)}) {
        QVERIFY(stack.indexOf(front) > stack.indexOf(form->controls().Image1));
    }
    // This label opens at (800, 448), which lies within the picture's rectangle, so it too must
    // pass the mouse on to what is below.
    QVERIFY(form->controls().lblMsg1[1]->testAttribute(Qt::WA_TransparentForMouseEvents));

    // The right edge falls at 280 + 825 = 1105, past the client area's width of 1016, so part of
    // the picture area is out of sight when the window opens.
    QCOMPARE(form->controls().Image1->geometry(), QRect(280, 8, 825, 689));
    QVERIFY(form->controls().Image1->picture().isNull());
    QCOMPARE(form->controls().Image1->cursor().shape(), Qt::CrossCursor);
    // Without tracking, Qt reports moves only while a button is held down.
    QVERIFY(form->controls().Image1->hasMouseTracking());
    QCOMPARE(form->controls().Image1->focusPolicy(), Qt::NoFocus);
    const PictureArea area = form->controls().Image1->area();
    // The same rectangle as above in twips: 280, 8, 825 and 689 times 15 give 4200, 120, 12375 and
    // 10335.
    QCOMPARE(area, (PictureArea{4200, 120, 12375, 10335}));
    QVERIFY(form->fileDialog() == nullptr); // nothing but the window is built at start
}

// Records the place of each direct child of the client area, enlarges the window and records them
// again. The drawing surface is left out of both lists, because it alone is expected to grow along
// with the client area.
void LayoutTest::resizingMovesNothing() {
    auto form = shownForm();
    QVERIFY(form);
    QList<QRect> before;
    for (const QObject* child : form->clientArea()->children()) {
        if (auto* w = qobject_cast<const QWidget*>(child); w && w != form->controls().surface) {
            before << w->geometry();
        }
    }
    form->resize(1400, 900);
    // A window system may apply the new size later, so the test waits for it; comparing at once
    // could pass only because nothing had been laid out again yet.
    QTRY_COMPARE(form->clientArea()->width(), 1400);
    QList<QRect> after;
    for (const QObject* child : form->clientArea()->children()) {
        if (auto* w = qobject_cast<const QWidget*>(child); w && w != form->controls().surface) {
            after << w->geometry();
        }
    }
    // The lists are compared place by place in stacking order, so a child added, removed or moved
    // shows up here.
    QCOMPARE(after, before);
    QCOMPARE(form->controls().surface->size(), form->clientArea()->size());
}

// The walk starts from cmdImport, which has the focus at the start, and the twelve steps end there
// again, so it also proves that the tab chain closes. Note that the y value box comes before the x
// value box.
void LayoutTest::tabWalk() {
    auto form = shownForm();
    QVERIFY(form);
    const QList<QWidget*> expected{
        form->controls().cmdMargine, form->controls().txtX[0], form->controls().txtY[0],
        form->controls().txtX[1],    form->controls().txtY[1], form->controls().cmdCollect,
        form->controls().cmdExport,  form->controls().txtY[2], form->controls().txtX[2],
        form->controls().ChkLogx,    form->controls().ChkLogy, form->controls().cmdImport};
    QList<QWidget*> walked;
    for (int i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whichever widget has the focus by now, so one wrong step shifts the
        // rest of the list as well.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget();
    }
    QCOMPARE(walked, expected);
}

// Each access key presses its button while the caret is in a range box.
void LayoutTest::accessKeysFromATextBox_data() {
    QTest::addColumn<int>("key");
    // "armed" and "collecting" stand for a change in the digitizer state. Anything else is
    // compared with what the modal showed: a message box's text, or the class name of another
    // dialog.
    QTest::addColumn<QString>("outcome");
    QTest::newRow("Alt+I opens the open dialog") << int(Qt::Key_I) << "QFileDialog";
    QTest::newRow("Alt+M arms calibration") << int(Qt::Key_M) << "armed";
    QTest::newRow("Alt+C starts capture") << int(Qt::Key_C) << "collecting";
    QTest::newRow("Alt+E exports and fails") << int(Qt::Key_E) << "No Excel file is open";
}

void LayoutTest::accessKeysFromATextBox() {
    QFETCH(int, key);
    QFETCH(QString, outcome);
    auto form = shownForm();
    QVERIFY(form);
    form->controls().txtY[1]->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->controls().txtY[1]);

    QString seen;
    // Set up before the key is sent, because a modal that runs its own event loop would keep
    // control until someone answers it.
    answerNextModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen = box->text();
            // The export's one message: critical icon, one OK button, no caption of its own.
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            QCOMPARE(box->windowTitle(), QString());
        } else {
            seen = modal->metaObject()->className();
        }
        // Queued, so that this handler returns before the modal is told to close.
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    QTest::keyClick(form->controls().txtY[1], Qt::Key(key), Qt::AltModifier);
    // Two outcomes open no modal, so the wait ends on whichever sign comes first: something seen,
    // calibration armed or capture started.
    QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() || form->state().calArmed || form->state().collecting,
                             5000);
    if (outcome == "armed") {
        QVERIFY(form->state().calArmed);
        QVERIFY(form->controls().lblMsg1[0]->isVisible());
    } else if (outcome == "collecting") {
        QVERIFY(form->state().collecting);
        QCOMPARE(form->state().xMax, 1000.0); // the range boxes as they open
        QCOMPARE(form->state().yMax, 16.0);
    } else {
        QCOMPARE(seen, outcome);
    }
    QCOMPARE(form->controls().txtY[1]->text(), QString("16")); // the key typed nothing into the box
    // The queued reject may still be on its way here; waiting for it keeps the modal from
    // outliving the window it belongs to.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// Enter presses the focused button and nothing else; Esc presses nothing anywhere.
void LayoutTest::enterAndEscape_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Whether cmdMargine must be pressed and calibration armed. False means that nothing at all
    // may change.
    QTest::addColumn<bool>("armed");
    QTest::newRow("Enter on Margines presses it") << "cmdMargine" << int(Qt::Key_Return) << true;
    // Qt reports the keypad's Enter as a key of its own, apart from Return, so each needs a row.
    QTest::newRow("keypad Enter on Margines") << "cmdMargine" << int(Qt::Key_Enter) << true;
    QTest::newRow("Enter in a range box") << "txtX(0)" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in a value box") << "txtX(2)" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter on a check box") << "ChkLogx" << int(Qt::Key_Return) << false;
    QTest::newRow("Esc on Margines") << "cmdMargine" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc in a range box") << "txtX(0)" << int(Qt::Key_Escape) << false;
}

void LayoutTest::enterAndEscape() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, armed);
    auto form = shownForm();
    QVERIFY(form);
    // Any name that is not one of the first three falls through to ChkLogx. A row for another
    // control needs a branch here, or it would test the check box without saying so.
    QWidget* target = focus == "cmdMargine" ? static_cast<QWidget*>(form->controls().cmdMargine)
                      : focus == "txtX(0)"  ? static_cast<QWidget*>(form->controls().txtX[0])
                      : focus == "txtX(2)"  ? static_cast<QWidget*>(form->controls().txtX[2])
                                            : static_cast<QWidget*>(form->controls().ChkLogx);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    // A dialog opened by mistake is answered, so that it fails the row rather than hang it.
    ModalWatcher modals;
    const QStringList pressed =
        buttonsPressedBy(*form, [&] { QTest::keyClick(target, Qt::Key(key)); });
    // The joined list also catches a double press: "cmdMargine, cmdMargine" would not match.
    QCOMPARE(pressed.join(", "), armed ? QString("cmdMargine") : QString());
    QVERIFY(!form->actionUnderWay());
    QCOMPARE(modals.seen, QStringList{});

    // Starts from the default state and changes one field, so any other effect of the key on the
    // state fails the comparison.
    DigitizerState expected;
    expected.calArmed = armed;
    QCOMPARE(form->state(), expected);
    QCOMPARE(form->controls().lblMsg1[0]->isVisible(), armed);
    // Esc would close a dialog; this window must stay open.
    QVERIFY(form->isVisible());
    // Covers the row where Enter goes to the check box: it must not toggle it.
    QVERIFY(!form->controls().ChkLogx->isChecked());
}

// Makes the main() that creates the QApplication and runs the slots. The class is defined in this
// source file, so the moc output has to be included after it.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
