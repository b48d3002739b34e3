// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// Form1: the one window, its controls, and the wiring of its six events to the core.

#include "action_guard.h"
#include "actions.h"
#include "digitizer_state.h"
#include "effect_applier.h"
#include "picture_load_runner.h"
#include "spreadsheet_export.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillmark {

class DrawingSurface;
class ExportRunner;
class LineShape;
class PictureBox;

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

    // The controls, under the names the layout gives them; arrays indexed as it says.
    QPushButton* cmdImport = nullptr;
    QPushButton* cmdMargine = nullptr;
    QPushButton* cmdCollect = nullptr;
    QPushButton* cmdExport = nullptr;
    std::array<QLineEdit*, 3> txtX{}; // 0 min, 1 max, 2 value
    std::array<QLineEdit*, 3> txtY{};
    QCheckBox* ChkLogx = nullptr;
    QCheckBox* ChkLogy = nullptr;
    std::array<QLabel*, 2> Label1{};
    std::array<QLabel*, 3> Label2{};
    std::array<QLabel*, 7> Label3{}; // step number minus one
    std::array<QLabel*, 2> Label4{};
    QLabel* Label5 = nullptr;
    QLabel* lblx = nullptr;
    QLabel* lbly = nullptr;
    std::array<QLabel*, 2> lblMsg1{}; // the corner asked for
    PictureBox* Image1 = nullptr;
    LineShape* Line1 = nullptr;
    LineShape* Line2 = nullptr;
    LineShape* Line3 = nullptr;
    LineShape* Line4 = nullptr;
    DrawingSurface* surface = nullptr;

private:
    // The six events, each entered through actions_ with the hold of its action.
    void cmdImport_Click(ActionGuard::Hold action);
    void cmdMargine_Click(ActionGuard::Hold action);
    void cmdCollect_Click(ActionGuard::Hold action);
    void cmdExport_Click(ActionGuard::Hold action);
    void Image1_MouseDown(ActionGuard::Hold action, PicturePoint point);
    void Image1_MouseMove(ActionGuard::Hold action, PicturePoint point);
    void showLoadedPicture(const QString& fileName, std::optional<PictureLoad> loaded, int rowsIn);

    AxisKinds axisKinds() const;
    void apply(const Effects& effects);

    QWidget* client = nullptr;
    QFileDialog* cmd = nullptr;
    EffectTargets targets_;
    DigitizerState state_;
    ExportSettings exportSettings_;
    QString lastPictureFile_;
    // The user's decimal separator, read once: every press and pointer move shows numbers,
    // and a failed export puts the points on the clipboard in the same form.
    std::string decimalSeparator_;
    // Before the runners, so that it outlives the actions they carry.
    ActionGuard actions_;
    std::unique_ptr<PictureLoadRunner> loads_;
    std::unique_ptr<ExportRunner> exports_;
};

} // namespace quillmark
