// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "form1.h"

#include "caption_fit.h"
#include "drawing_surface.h"
#include "export_log.h"
#include "export_runner.h"
#include "frame_pacer.h"
#include "line_shape.h"
#include "picture_box.h"
#include "picture_dialog.h"
#include "picture_import.h"
#include "program_identity.h"
#include "readout_label.h"
#include "twips.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <string>

namespace quillmark {
namespace {

// Every control gets an accessible name, so that a screen reader tells the boxes apart; a
// caption's access-key mark is not read out.
QString withoutAccessMark(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// A fixed background keeps its colour whatever the user's theme, so the text on it gets a
// fixed colour too: the theme's own text colour may be light.
const QColor kTextOnFixedBackground = Qt::black;

QPushButton* makeButton(QWidget* parent, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setAccessibleName(withoutAccessMark(text));
    // Outside a dialog only an auto-default button answers Enter, and then only while it
    // has the focus; none is the default button, so Enter elsewhere presses nothing.
    button->setAutoDefault(true);
    button->setDefault(false);
    return button;
}

QLineEdit* makeBox(QWidget* parent, const QString& text, QRect geometry, const QString& name,
                   QColor textColour, QColor background = {}) {
    auto* box = new QLineEdit(text, parent);
    box->setGeometry(geometry);
    box->setAccessibleName(name);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, textColour);
    if (background.isValid()) {
        palette.setColor(QPalette::Base, background);
    }
    box->setPalette(palette);
    return box;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& text, QRect geometry) {
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(geometry);
    box->setAccessibleName(withoutAccessMark(text));
    return box;
}

// A label is named by its caption, unless it starts empty (a readout) or its caption alone
// does not say what it is (a step number).
template <class Label = QLabel>
Label* makeLabel(QWidget* parent, const QString& text, QRect geometry, QColor background = {},
                 const QString& name = {}) {
    auto* label = new Label(text, parent);
    label->setGeometry(geometry);
    label->setAccessibleName(name.isEmpty() ? text : name);
    if (background.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, kTextOnFixedBackground);
        label->setPalette(palette);
        label->setAutoFillBackground(true);
    }
    return label;
}

// From the client area's origin to the far corner of every control given, shown or hidden.
QRect extentOf(const QList<QWidget*>& controls) {
    QRect extent;
    for (const QWidget* control : controls) {
        extent |= control->geometry();
    }
    return QRect(QPoint(0, 0), extent.bottomRight());
}

WindowPoint twipsPoint(float x, float y) {
    return {x, y};
}

} // namespace

Form1::Form1(ExportSettings exportSettings, QWidget* parent)
    : QMainWindow(parent), exportSettings_(withExportLog(std::move(exportSettings))),
      decimalSeparator_(QLocale().decimalPoint().toStdString()) {
    Form1Controls& c = controls_;
    setObjectName("Form1");
    setWindowTitle(tr("Quillmark"));
    client = new QWidget(this);
    setCentralWidget(client);

    // Siblings made later lie in front: the picture first, then the c.surface that carries
    // the frame, then the controls, and the lines over the picture and the rules last.
    c.Image1 = new PictureBox(client, twipsRect(4200, 120, 12375, 10335));
    c.Image1->setAccessibleName(tr("chart picture"));
    c.surface = new DrawingSurface(client);
    // The controls that stay put during capture lie on a panel of their own, at the client
    // area's origin so that their geometry reads the same: Qt walks a widget's children at
    // every pointer move and every paint, and the crosshair and the readouts then meet a
    // handful of siblings rather than some forty.
    auto* panel = new QWidget(client);

    const QColor red = colourFromNumber(kRed);
    const QColor blue = colourFromNumber(kBlue);
    const QColor lightGreen = colourFromNumber(kLightGreen);
    c.cmdImport = makeButton(panel, tr("&Import Curve"), twipsRect(720, 240, 1215, 375));
    c.cmdMargine = makeButton(panel, tr("&Margines"), twipsRect(720, 840, 1215, 375));
    c.txtX[0] = makeBox(panel, tr("1"), twipsRect(1320, 1920, 855, 375), tr("x min"), red);
    c.txtY[0] = makeBox(panel, tr("0"), twipsRect(1320, 2400, 855, 375), tr("y min"), red);
    c.txtX[1] = makeBox(panel, tr("1000"), twipsRect(2280, 1920, 855, 375), tr("x max"), red);
    c.txtY[1] = makeBox(panel, tr("16"), twipsRect(2280, 2400, 855, 375), tr("y max"), red);
    c.Label1[0] = makeLabel(panel, tr("x"), twipsRect(720, 1920, 495, 255));
    c.Label2[0] = makeLabel(panel, tr("y"), twipsRect(720, 2400, 495, 255));
    c.Label1[1] = makeLabel(panel, tr("min"), twipsRect(1440, 1560, 495, 255));
    c.Label2[1] = makeLabel(panel, tr("max"), twipsRect(2520, 1560, 495, 255));
    c.cmdCollect = makeButton(panel, tr("&Collect Data"), twipsRect(840, 3480, 1215, 375));
    c.cmdExport = makeButton(panel, tr("&Export to Excel"), twipsRect(840, 3960, 1215, 375));
    c.txtY[2] =
        makeBox(panel, QString(), twipsRect(3240, 2400, 855, 375), tr("y value"), blue, lightGreen);
    c.txtX[2] =
        makeBox(panel, QString(), twipsRect(3240, 1920, 855, 375), tr("x value"), blue, lightGreen);
    c.ChkLogx = makeCheckBox(panel, tr("log x"), twipsRect(1080, 3000, 975, 255));
    c.ChkLogy = makeCheckBox(panel, tr("log y"), twipsRect(2280, 3000, 975, 255));
    const std::array<int, 7> stepTops{240, 840, 1920, 2520, 3000, 3600, 4080};
    for (int step = 0; step < 7; ++step) {
        c.Label3[step] =
            makeLabel(panel, tr("%1)").arg(step + 1), twipsRect(240, stepTops[step], 255, 255), {},
                      tr("step %1").arg(step + 1));
    }
    c.Label2[2] = makeLabel(panel, tr("value"), twipsRect(3360, 1560, 495, 255));
    c.Label4[0] = makeLabel(panel, tr("x ="), twipsRect(360, 4800, 375, 255));
    c.Label4[1] = makeLabel(panel, tr("y ="), twipsRect(360, 5160, 375, 255));
    c.Label5 =
        makeLabel(panel, tr("Revision %1, the Qt 6 edition").arg(QLatin1String(kProgramRevision)),
                  twipsRect(360, 5760, 3615, 255));
    const QColor lightRed = colourFromNumber(kLightRed);
    c.lblMsg1[0] = makeLabel(panel, tr("Start Drag from This Side"),
                             twipsRect(2160, 240, 1935, 255), lightRed);

    // The readouts change at every move: off the panel, a paint of theirs walks only the
    // client area's few children.
    const QColor lightYellow = colourFromNumber(kLightYellow);
    c.lblx = makeLabel<ReadoutLabel>(client, QString(), twipsRect(840, 4800, 1455, 255),
                                     lightYellow, tr("pointer x"));
    c.lbly = makeLabel<ReadoutLabel>(client, QString(), twipsRect(840, 5160, 1455, 255),
                                     lightYellow, tr("pointer y"));
    // A new number then asks the client area for no new layout.
    for (QLabel* readout : {c.lblx, c.lbly}) {
        readout->setFixedSize(readout->size());
    }
    c.lblMsg1[1] =
        makeLabel(client, tr("Stop Drag This Side"), twipsRect(12000, 6720, 1575, 255), lightRed);
    // It stands on the picture exactly where a corner is often pressed.
    c.lblMsg1[1]->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QLabel* guide : c.lblMsg1) {
        guide->hide();
    }

    const QColor purple = colourFromNumber(kPurple);
    c.Line3 = new LineShape(client, purple);
    c.Line3->setEnds(twipsPoint(4560, 360), twipsPoint(4560, 3600));
    c.Line3->hide();
    c.Line4 = new LineShape(client, purple);
    c.Line4->setEnds(twipsPoint(4800, 360), twipsPoint(9480, 360));
    c.Line4->hide();
    c.Line1 = new LineShape(panel);
    c.Line1->setEnds(twipsPoint(600, 1800), twipsPoint(4080, 1800));
    c.Line2 = new LineShape(panel);
    c.Line2->setEnds(twipsPoint(1200, 1560), twipsPoint(1200, 2760));
    panel->setGeometry(extentOf(panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)));

    for (QWidget* parent : {client, panel}) {
        for (QWidget* control : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            fitCaption(control);
        }
    }

    const std::array<QWidget*, 12> tabOrder{c.cmdImport, c.cmdMargine, c.txtX[0],    c.txtY[0],
                                            c.txtX[1],   c.txtY[1],    c.cmdCollect, c.cmdExport,
                                            c.txtY[2],   c.txtX[2],    c.ChkLogx,    c.ChkLogy};
    for (std::size_t i = 0; i + 1 < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    }

    statusBar()->setSizeGripEnabled(false);
    // Every text fits the window at its own width; a narrower window still shows it whole.
    connect(statusBar(), &QStatusBar::messageChanged, statusBar(), &QWidget::setToolTip);
    loads_ = std::make_unique<PictureLoadRunner>(
        statusBar(), c.Image1, [](const QString& name, PictureLoadProgress& progress) {
            return loadPicture(name, progress);
        });
    resize(twipsToPixels(15240), twipsToPixels(10710) + statusBar()->sizeHint().height());
    c.cmdImport->setFocus();

    exports_ = std::make_unique<ExportRunner>();
    // Each event handler runs to its end before the next event is taken, and an action that
    // goes on after its handler (a load, the export) counts as running until it has ended.
    actions_.onClick(c.cmdImport, this, &Form1::cmdImport_Click);
    actions_.onClick(c.cmdMargine, this, &Form1::cmdMargine_Click);
    actions_.onClick(c.cmdCollect, this, &Form1::cmdCollect_Click);
    actions_.onClick(c.cmdExport, this, &Form1::cmdExport_Click);
    // The crosshair and the readouts change at every move; the screen shows one state a frame.
    new FramePacer(this, c.Image1);

    connect(c.Image1, &PictureBox::pressed, this, actions_.entry(this, &Form1::Image1_MouseDown));
    connect(c.Image1, &PictureBox::moved, this, actions_.entry(this, &Form1::Image1_MouseMove));
}

Form1::~Form1() = default;

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    QWindow* const window = windowHandle();
    if (window != nullptr && window != shownIn_) {
        shownIn_ = window;
        shownOn_ = window->screen();
        shownRatio_ = window->devicePixelRatio();
        logicalSize_ = size();
        connect(window, &QWindow::screenChanged, this, &Form1::keepSizeOnNewScreen);
    }
}

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Qt's own resizes as the window goes to another screen are no size the user chose: Qt 6.8
    // sends one before it tells of the change, on the new screen but still at the old ratio.
    if (shownIn_ == nullptr || shownIn_->screen() != shownOn_ ||
        shownIn_->devicePixelRatio() != shownRatio_) {
        return;
    }
    if (keepingSize_) {
        // Qt has just taken the device pixels at the new ratio: once back to the size the
        // window had, it follows the user's resizing again.
        keepingSize_ = false;
        if (size() != logicalSize_) {
            resize(logicalSize_);
            return;
        }
    }
    logicalSize_ = size();
}

// Qt keeps a window's device pixels when it goes to a screen of another ratio, so that it
// would shrink or grow in logical pixels and cut off the picture and the controls; it keeps
// its size in logical pixels instead, as it showed on the screen it came from.
void Form1::keepSizeOnNewScreen() {
    shownOn_ = shownIn_->screen();
    const qreal ratio = shownIn_->devicePixelRatio();
    if (ratio == shownRatio_) {
        return;
    }
    shownRatio_ = ratio;
    if (isMaximized() || isFullScreen()) {
        return; // the window system sizes the window
    }
    if (size() != logicalSize_) {
        resize(logicalSize_); // Qt has already resized the window, keeping its device pixels
    } else {
        // Either Qt resizes the window in a moment, as it handles this change, or it has kept
        // the size in logical pixels itself; a resize after that is the user's.
        keepingSize_ = true;
        QTimer::singleShot(0, this, [this] { keepingSize_ = false; });
    }
}

void Form1::cmdImport_Click(ActionGuard::Hold action) {
    // Made at the first import rather than at start: the dialog begins watching folders as
    // soon as it exists.
    if (cmd == nullptr) {
        cmd = makePictureDialog(this);
    }
    if (!lastPictureFile_.isEmpty()) {
        cmd->selectFile(lastPictureFile_);
    }
    loads_->prepare();
    // The load starts as the dialog takes the name, before it closes: the decode then runs
    // while the dialog goes and the window shows again. The action stays held until this
    // returns, so the load's end, should it come before, starts nothing else.
    const QMetaObject::Connection chosen =
        connect(cmd, &QFileDialog::fileSelected, this,
                [this, action](const QString& fileName) { startLoad(action, fileName); });
    cmd->exec();
    disconnect(chosen);
    // The name box's completion list can outlive the dialog when Enter accepts while it is
    // up; left open it would swallow the user's next click on the window.
    if (auto* name = cmd->findChild<QLineEdit*>("fileNameEdit"); name && name->completer()) {
        name->completer()->popup()->hide();
    }
}

void Form1::startLoad(const ActionGuard::Hold& action, const QString& fileName) {
    lastPictureFile_ = fileName;
    // The picture area changes once the rows it shows are in, from a file known to reach its
    // end; Esc before that keeps the picture there was. The callback carries the action,
    // which ends with it: the rest of a large picture comes in behind.
    const int rowsShown =
        std::max(1, controls_.Image1->parentWidget()->height() - controls_.Image1->y());
    loads_->start(fileName, rowsShown,
                  [this, action, fileName](std::optional<PictureLoad> loaded, int rowsIn) {
                      showLoadedPicture(fileName, std::move(loaded), rowsIn);
                  });
}

void Form1::showLoadedPicture(const QString& fileName, std::optional<PictureLoad> loaded,
                              int rowsIn) {
    if (!loaded) {
        statusBar()->showMessage(tr("Loading \u201c%1\u201d was stopped; the picture is unchanged.")
                                     .arg(QFileInfo(fileName).fileName()));
        return;
    }
    if (const auto* failure = std::get_if<PictureLoadError>(&*loaded)) {
        statusBar()->showMessage(failure->message);
        return;
    }
    controls_.Image1->setPicture(std::get<QImage>(std::move(*loaded)), rowsIn);
    statusBar()->clearMessage();
}

void Form1::cmdMargine_Click(ActionGuard::Hold) {
    apply(margines(state_));
}

void Form1::cmdCollect_Click(ActionGuard::Hold) {
    apply(collectData(state_, RangeTexts{controls_.txtX[0]->text().toStdString(),
                                         controls_.txtX[1]->text().toStdString(),
                                         controls_.txtY[0]->text().toStdString(),
                                         controls_.txtY[1]->text().toStdString()}));
}

void Form1::cmdExport_Click(ActionGuard::Hold action) {
    const auto points = capturedPoints(state_);
    // The callback carries the action, which ends once the report is applied and its message
    // closed: until then no action runs, and the state the points came from stands.
    exports_->start(exportSettings_, points, [this, action, points](const ExportReport& report) {
        apply(reportExport(report, points, decimalSeparator_));
    });
}

void Form1::Image1_MouseDown(ActionGuard::Hold, PicturePoint point) {
    apply(pressPicture(
        state_, PressInput{point, axisKinds(), controls_.Image1->area(), decimalSeparator_}));
}

void Form1::Image1_MouseMove(ActionGuard::Hold, PicturePoint point) {
    apply(movePointer(state_,
                      MoveInput{point, axisKinds(), controls_.Image1->area(), decimalSeparator_}));
}

AxisKinds Form1::axisKinds() const {
    const auto value = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
    return {axisKindFromCheckValue(value(controls_.ChkLogx)),
            axisKindFromCheckValue(value(controls_.ChkLogy))};
}

void Form1::apply(const Effects& effects) {
    applyEffects(effects, EffectTargets{controls_, statusBar()});
}

} // namespace quillmark
