// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "effect_applier.h"

#include "drawing_surface.h"
#include "line_shape.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>

namespace quillmark {
namespace {

// Applies a list of effects to the window's widgets strictly in list order. std::visit looks at
// which type each effect holds and calls the lambda taking that type, which makes the widget call.
// Overloaded joins those lambdas into one visitor by inheriting the call operator of each; there
// is no catch-all lambda, so a new kind of effect needs one of its own here.
template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Any value other than Line3 selects Line4.
LineShape* lineOf(const EffectTargets& targets, CrosshairLine line) {
    return line == CrosshairLine::Line3 ? targets.controls.Line3 : targets.controls.Line4;
}

// The one message for every failed export: critical icon, one OK button, and no caption of
// its own, so the box carries the application's name.
void showExportFailure(QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QString(),
                    QCoreApplication::translate("Form1", "No Excel file is open"), QMessageBox::Ok,
                    parent);
    // Runs its own event loop until the user closes the box, so effects later in the list wait for
    // that.
    box.exec();
}

} // namespace

void applyEffects(const Effects& effects, const EffectTargets& targets) {
    for (const Effect& effect : effects) {
        std::visit(
            Overloaded{
                [&](const ShowGuide& e) {
                    // The guide's numeric value is the index into lblMsg1, so the enumerators must
                    // stay in step with the labels Form1 makes: 0 for the start of the drag, 1 for
                    // its stop.
                    targets.controls.lblMsg1[static_cast<int>(e.guide)]->show();
                },
                [&](const HideGuide& e) {
                    targets.controls.lblMsg1[static_cast<int>(e.guide)]->hide();
                },
                [&](const ClearSurface&) { targets.controls.surface->clear(); },
                [&](const DrawFrame& e) { targets.controls.surface->drawFrame(e); },
                [&](const SetValueText& e) {
                    // Index 2 is the value box; 0 and 1 hold the axis's min and max.
                    QLineEdit* box =
                        e.axis == Axis::X ? targets.controls.txtX[2] : targets.controls.txtY[2];
                    box->setText(text(e.text));
                    box->home(false); // a long value shows its leading digits
                },
                [&](const ShowLine& e) { lineOf(targets, e.line)->show(); },
                [&](const PlaceLine& e) { lineOf(targets, e.line)->setEnds(e.from, e.to); },
                [&](const SetReadout& e) {
                    (e.axis == Axis::X ? targets.controls.lblx : targets.controls.lbly)
                        ->setText(text(e.text));
                },
                [&](const ShowHint& e) { targets.statusLine->showMessage(text(e.text)); },
                [&](const ClearHint&) { targets.statusLine->clearMessage(); },
                [&](const CopyToClipboard& e) {
                    QGuiApplication::clipboard()->setText(text(e.text));
                },
                [&](const ShowExportFailure&) { showExportFailure(targets.statusLine->window()); },
            },
            effect);
    }
}

} // namespace quillmark
