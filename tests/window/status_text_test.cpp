// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Every text the status line shows fits the status line of the window at its own width: a
// text cut off mid-word leaves the user without the part that says what to do.

#include "export_report.h"
#include "hints.h"
#include "window_test_support.h"

#include <QFontMetrics>
#include <QStatusBar>
#include <QtTest>

#include <string>
#include <vector>

using namespace quillmark;
using namespace quillmark::test;

namespace {

struct NamedText {
    std::string name;
    std::string text;
};

// The export's texts with names of a length users give their files and sheets, for a full
// store of points: the longest counts the texts carry.
std::vector<NamedText> exportTexts() {
    const ExportOutcome outcomes[] = {
        ExportOutcome::Written,        ExportOutcome::NoOffice,
        ExportOutcome::Sandboxed,      ExportOutcome::NoSpreadsheet,
        ExportOutcome::NotSpreadsheet, ExportOutcome::NoActiveSheet,
        ExportOutcome::ReadOnly,       ExportOutcome::SheetProtected,
        ExportOutcome::CellEditOpen,   ExportOutcome::NoAnswer,
        ExportOutcome::ForeignPipe,    ExportOutcome::ConnectionLost,
        ExportOutcome::NoOfficeModule, ExportOutcome::BadAddress,
        ExportOutcome::ProgramFault,   ExportOutcome::ChartEditOpen,
        ExportOutcome::SeveralOffices, ExportOutcome::OfficesElsewhere,
    };
    const std::vector<CapturedPoint> full(100, CapturedPoint{-1.2345678901234567e-300, 1.5});
    std::vector<NamedText> texts;
    for (const ExportOutcome outcome : outcomes) {
        for (const int rows : {0, 100}) {
            const ExportReport report{outcome, "Measurements 2026-10.ods", "Sheet12", rows};
            const auto effects = reportExport(report, full, ",");
            texts.push_back({"outcome " + std::to_string(static_cast<int>(outcome)) + ", " +
                                 std::to_string(rows) + " rows written",
                             std::get<ShowHint>(effects.front()).text});
        }
    }
    return texts;
}

// Every hint, and every pair of the x and the y hint that a press shows together.
std::vector<NamedText> hintTexts() {
    std::vector<NamedText> texts{{"store full", storeFullHint()}, {"idle press", idlePressHint()}};
    const MappingFailure failures[] = {
        MappingFailure::ZeroSpan, MappingFailure::LogRangeNotPositive, MappingFailure::OutOfRange};
    for (const int corners : {0, kCornerSlots}) {
        DigitizerState state;
        state.cornerCount = corners;
        for (const MappingFailure x : failures) {
            for (const MappingFailure y : failures) {
                const auto hint = pairHint(state, x, y);
                texts.push_back({std::to_string(corners) + " corners, failures " +
                                     std::to_string(static_cast<int>(x)) + " and " +
                                     std::to_string(static_cast<int>(y)),
                                 hint.value_or("")});
            }
            texts.push_back({std::to_string(corners) + " corners, x failure " +
                                 std::to_string(static_cast<int>(x)),
                             pairHint(state, x, 1.0).value_or("")});
        }
    }
    return texts;
}

} // namespace

class StatusTextTest : public QObject {
    Q_OBJECT
private slots:
    void everyTextFitsTheStatusLineAtTheWindowsWidth() {
        const auto form = shownForm();
        QCOMPARE(form->width(), 1016);
        QStatusBar* status = form->statusBar();
        // The status line draws its message from 6 pixels in to 12 pixels short of its end.
        const int room = status->width() - 18;
        const QFontMetrics metrics(status->font());
        std::vector<NamedText> texts = exportTexts();
        const auto hints = hintTexts();
        texts.insert(texts.end(), hints.begin(), hints.end());
        int tooWide = 0;
        for (const auto& [name, text] : texts) {
            const int width = metrics.horizontalAdvance(QString::fromStdString(text));
            if (width > room) {
                qWarning("%s: %d of %d pixels: %s", name.c_str(), width, room, text.c_str());
                ++tooWide;
            }
        }
        QCOMPARE(tooWide, 0);
    }
};

QTEST_MAIN(StatusTextTest)
#include "status_text_test.moc"
