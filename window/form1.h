// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Form1: the one window, its controls, and the wiring of its six events to the core.

#include "action_guard.h"
#include "actions.h"
#include "digitizer_state.h"
#include "effect_applier.h"
#include "form1_controls.h"
#include "picture_load_runner.h"
#include "spreadsheet_export.h"

#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <string>

class QFileDialog;

namespace quillmark {

class ExportRunner;

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    // The export goes to the office reached through exportSettings; tests aim it elsewhere.
    explicit Form1(ExportSettings exportSettings = {}, QWidget* parent = nullptr);
    ~Form1() override;

    const DigitizerState& state() const { return state_; }
    // Whether an action is under way: a dialog or a message box open, a load or an export
    // not yet ended. Tests wait for the window to take input again.
    bool actionUnderWay() const { return actions_.underWay(); }
    // The open dialog, made at the first import and kept until the window goes.
    QFileDialog* fileDialog() const { return cmd; }
    QWidget* clientArea() const { return client; }
    // What Import Curve loads its picture with; tests put in a load they hold up at will.
    void setPictureLoader(PictureLoader loader) { loads_->setLoader(std::move(loader)); }

    // The controls, for tests to read; the window alone builds and changes the record.
    const Form1Controls& controls() const { return controls_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The six events, each entered through actions_ with the hold of its action.
    void cmdImport_Click(ActionGuard::Hold action);
    void cmdMargine_Click(ActionGuard::Hold action);
    void cmdCollect_Click(ActionGuard::Hold action);
    void cmdExport_Click(ActionGuard::Hold action);
    void Image1_MouseDown(ActionGuard::Hold action, PicturePoint point);
    void Image1_MouseMove(ActionGuard::Hold action, PicturePoint point);
    void startLoad(const ActionGuard::Hold& action, const QString& fileName);
    void showLoadedPicture(const QString& fileName, std::optional<PictureLoad> loaded, int rowsIn);

    AxisKinds axisKinds() const;
    void apply(const Effects& effects);

    void keepSizeOnNewScreen();

    QWidget* client = nullptr;
    QFileDialog* cmd = nullptr;
    Form1Controls controls_;
    DigitizerState state_;
    ExportSettings exportSettings_;
    QString lastPictureFile_;
    // The window's size in logical pixels, on the screen and at the ratio it was last set on.
    QPointer<QWindow> shownIn_;
    QPointer<QScreen> shownOn_;
    qreal shownRatio_ = 0;
    QSize logicalSize_;
    bool keepingSize_ = false;
    // The user's decimal separator, read once: every press and pointer move shows numbers,
    // and a failed export puts the points on the clipboard in the same form.
    std::string decimalSeparator_;
    // Before the runners, so that it outlives the actions they carry.
    ActionGuard actions_;
    std::unique_ptr<PictureLoadRunner> loads_;
    std::unique_ptr<ExportRunner> exports_;
};

} // namespace quillmark
