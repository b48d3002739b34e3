// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_bridge.h"

#include "cell_edit.h"
#include "socket_connection.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/chart2/XChartDocument.hpp>
#include <com/sun/star/container/XChild.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XProtectable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace quillmark {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;

// The office's strings convert to std::string only inside the office's own build.
std::string toStdString(const OUString& text) {
    const OString bytes = text.toUtf8();
    return {bytes.getStr(), static_cast<std::size_t>(bytes.getLength())};
}

// The process's own UNO context: it knows the office's types, so that references to the
// office's objects can be marshalled, and offers the bridge factory. It is built once and
// deliberately never destroyed: an export left behind by a stuck office may still be inside a
// call when the process ends.
Reference<css::uno::XComponentContext> localContext() {
    static std::mutex guard;
    static Reference<css::uno::XComponentContext>* cached = nullptr;
    const std::lock_guard lock(guard);
    if (cached == nullptr) {
        // Without the office's API types the local type manager cannot describe
        // XDesktop2 and its kin, and creating the Desktop proxy crashes instead of throwing.
        rtl::Bootstrap::set(OUString::createFromAscii("URE_MORE_TYPES"),
                            OUString::createFromAscii("<" QUILLMARK_OFFICE_PROGRAM_URL "/types>*"));
        auto context = cppu::defaultBootstrap_InitialComponentContext(
            OUString::createFromAscii(QUILLMARK_OFFICE_PROGRAM_URL "/unorc"));
        cached = new Reference<css::uno::XComponentContext>(context);
    }
    return *cached;
}

// The title of the export's step in the document's undo list; also how a later export knows a
// step an earlier one left open.
constexpr std::string_view kUndoTitlePrefix = "Quillmark: ";

OUString undoTitle(std::size_t pointCount) {
    const std::string title = std::string(kUndoTitlePrefix) + std::to_string(pointCount) +
                              (pointCount == 1 ? " point" : " points");
    return OUString::createFromAscii(title.c_str());
}

// The export's cells as one step of the document's undo list, so that one Undo in the office
// takes the whole export back and the user's earlier steps are not pushed out of the list.
// Where the document has no undo manager, or it refuses the step, the cells are written as
// single steps of their own.
class UndoStep {
public:
    UndoStep(const ExportSettings& settings, const Reference<css::frame::XModel>& model,
             std::size_t pointCount, UnixSocket& socket)
        : settings_(settings), socket_(socket) {
        const Reference<css::document::XUndoManagerSupplier> supplier(model, UNO_QUERY);
        try {
            const auto undo = supplier.is() ? supplier->getUndoManager() : nullptr;
            if (undo.is()) {
                closeLeftOpen(undo);
                undo->enterUndoContext(undoTitle(pointCount));
                undo_ = undo;
                socket.setLastWords([undo, &socket] { leaveBeforeTheCut(undo, socket); });
            }
        } catch (const css::uno::Exception& error) {
            noteStep(settings_, "undo step", "refused: " + toStdString(error.Message));
        }
    }
    // Also after a failure, as long as the office still answers: a step left open would take
    // in the user's next edits and refuse every Undo. Not when an abort has already sent the
    // step's end.
    ~UndoStep() {
        try {
            if (undo_.is() && socket_.takeLastWords()) {
                undo_->leaveUndoContext();
            }
        } catch (const css::uno::Exception& error) {
            noteStep(settings_, "undo step", "not closed: " + toStdString(error.Message));
        } catch (...) {
        }
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    // An export cut off by its link (the program killed, or the office stopped until the time
    // limit passed) leaves its step open: the office keeps it open with no client behind it,
    // folds the user's edits into it and refuses Undo until it is closed. An open step shows
    // as a list that refuses Undo though it holds steps; only one with an export's title is
    // closed, never another program's.
    static void closeLeftOpen(const Reference<css::document::XUndoManager>& undo) {
        for (int depth = 0;
             depth < 8 && !undo->isLocked() && !undo->isUndoPossible() &&
             undo->getAllUndoActionTitles().hasElements() &&
             toStdString(undo->getCurrentUndoActionTitle()).starts_with(kUndoTitlePrefix);
             ++depth) {
            undo->leaveUndoContext();
        }
    }

    // An abort cuts the link while the export waits for an office that has stopped answering:
    // the step's end goes out first, from a thread of its own, since its answer never comes
    // before the cut. The office reads it once it resumes and closes the step. The wait for the
    // message to be sent is short and bounded, within the abort's grace.
    static void leaveBeforeTheCut(const Reference<css::document::XUndoManager>& undo,
                                  const UnixSocket& socket) {
        const unsigned before = socket.sent();
        std::thread([undo] {
            try {
                undo->leaveUndoContext();
            } catch (...) {
            }
        }).detach();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (socket.sent() == before && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const ExportSettings& settings_;
    UnixSocket& socket_;
    Reference<css::document::XUndoManager> undo_;
};

// The spreadsheet a chart document belongs to; empty for any other document.
Reference<css::sheet::XSpreadsheetDocument> chartHost(const Reference<css::frame::XModel>& model) {
    const Reference<css::container::XChild> child(model, UNO_QUERY);
    if (!child.is() || !Reference<css::chart2::XChartDocument>(model, UNO_QUERY).is()) {
        return nullptr;
    }
    return Reference<css::sheet::XSpreadsheetDocument>(child->getParent(), UNO_QUERY);
}

// All calls into the office, in order; any exception ends them. The report carries the
// document's and sheet's names as soon as they are known.
void writeCells(const ExportSettings& settings, const std::vector<CapturedPoint>& points,
                const Reference<css::bridge::XBridge>& bridge, UnixSocket& socket,
                const OUString& object, ExportReport& report) {
    report.outcome = ExportOutcome::ConnectionLost;
    const Reference<css::uno::XComponentContext> remote(bridge->getInstance(object),
                                                        UNO_QUERY_THROW);
    const auto desktop = css::frame::Desktop::create(remote);
    const auto current = desktop->getCurrentComponent();
    const Reference<css::frame::XModel> model(current, UNO_QUERY);
    const Reference<css::sheet::XSpreadsheetDocument> document(model, UNO_QUERY);
    const Reference<css::frame::XController> controller(
        document.is() ? model->getCurrentController() : nullptr);
    const Reference<css::sheet::XSpreadsheetView> view(controller, UNO_QUERY);
    const auto sheet = view.is() ? view->getActiveSheet() : nullptr;
    if (const Reference<css::frame::XTitle> title(model, UNO_QUERY); title.is()) {
        report.document = toStdString(title->getTitle());
    }
    // A chart being edited in place is the office's current document while the edit lasts,
    // though the user sees the spreadsheet around it.
    if (const auto host = chartHost(model); host.is()) {
        const Reference<css::frame::XTitle> title(host, UNO_QUERY);
        report.document = title.is() ? toStdString(title->getTitle()) : std::string();
        noteStep(settings, "document", "a chart being edited in \"" + report.document + "\"");
        report.outcome = ExportOutcome::ChartEditOpen;
        return;
    }
    noteStep(settings, "document",
             !model.is()     ? "none"
             : document.is() ? "spreadsheet \"" + report.document + "\""
                             : "not a spreadsheet: \"" + report.document + "\"");
    if (!sheet.is()) {
        // The Start Center is a component, but no document.
        report.outcome = !model.is()     ? ExportOutcome::NoSpreadsheet
                         : document.is() ? ExportOutcome::NoActiveSheet
                                         : ExportOutcome::NotSpreadsheet;
        return;
    }
    if (const Reference<css::container::XNamed> named(sheet, UNO_QUERY); named.is()) {
        report.sheet = toStdString(named->getName());
    }
    noteStep(settings, "sheet", "\"" + report.sheet + "\"");
    // The office's API writes into a read-only document and a protected sheet all the same,
    // and the user would lose the cells at the next save or find a protection broken.
    if (const Reference<css::frame::XStorable> storable(model, UNO_QUERY);
        storable.is() && storable->isReadonly()) {
        noteStep(settings, "document", "read-only");
        report.outcome = ExportOutcome::ReadOnly;
        return;
    }
    if (const Reference<css::util::XProtectable> protectable(sheet, UNO_QUERY);
        protectable.is() && protectable->isProtected()) {
        noteStep(settings, "sheet", "protected");
        report.outcome = ExportOutcome::SheetProtected;
        return;
    }
    // An edit open in a cell the export writes would be committed over the exported value
    // when the user presses Enter: the point would be lost, the export reported as written.
    const int lastRow = static_cast<int>(points.size()) + 1;
    const auto edit = openCellEdit(controller, AccessibleChildren(remote));
    noteStep(settings, "cell edit",
             !edit         ? "none open"
             : !edit->cell ? "open in a cell that cannot be told"
                           : "open in row " + std::to_string(edit->cell->row) + ", column " +
                                 std::to_string(edit->cell->column));
    if (edit && (!edit->cell || (edit->cell->row <= lastRow && edit->cell->column <= 2))) {
        report.outcome = ExportOutcome::CellEditOpen;
        return;
    }

    const auto cell = [&](int row, int column) {
        // A sheet whose document has gone may answer with no cell rather than an error.
        return Reference<css::table::XCell>(sheet->getCellByPosition(column - 1, row - 1),
                                            css::uno::UNO_SET_THROW);
    };
    const auto written = [&](int row, int column) {
        if (settings.afterCellWritten) {
            settings.afterCellWritten(row, column);
        }
    };
    const auto writeText = [&](int row, int column, const char* text) {
        const Reference<css::text::XText> target(cell(row, column), UNO_QUERY_THROW);
        target->setString(OUString::createFromAscii(text));
        written(row, column);
    };
    const auto writeNumber = [&](int row, int column, double value) {
        cell(row, column)->setValue(value);
        written(row, column);
    };

    const UndoStep step(settings, model, points.size(), socket);
    writeText(1, 1, "x");
    writeText(1, 2, "y");
    report.rowsWritten = 1;
    for (std::size_t k = 1; k <= points.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        writeNumber(row, 1, points[k - 1].x);
        writeNumber(row, 2, points[k - 1].y);
        report.rowsWritten = row;
    }
    noteStep(settings, "cells", "written: " + std::to_string(report.rowsWritten) + " rows");
    report.outcome = ExportOutcome::Written;
}

} // namespace
} // namespace quillmark

extern "C" void quillmark_office_write_cells(const quillmark::ExportSettings& settings,
                                             const std::vector<quillmark::CapturedPoint>& points,
                                             const std::shared_ptr<quillmark::UnixSocket>& socket,
                                             const std::string& protocol, const std::string& object,
                                             quillmark::ExportReport& report) noexcept {
    using namespace quillmark;
    Reference<css::lang::XComponent> link;
    // Everything already written stays, whatever ends the calls. The office's errors leave the
    // outcome writeCells gave (a broken link or a refused call); any other is a fault of ours.
    const auto caught = [&](std::string_view step) {
        try {
            throw;
        } catch (const css::uno::Exception& error) {
            const css::uno::Any exception = cppu::getCaughtException();
            noteStep(settings, step,
                     toStdString(exception.getValueTypeName()) + ": " + toStdString(error.Message));
        } catch (const std::exception& error) {
            report.outcome = ExportOutcome::ProgramFault;
            noteStep(settings, step, error.what());
        } catch (...) {
            report.outcome = ExportOutcome::ProgramFault;
            noteStep(settings, step, "an exception of unknown type");
        }
    };
    try {
        const auto bridge =
            css::bridge::BridgeFactory::create(localContext())
                ->createBridge(OUString(), OUString::fromUtf8(OString(protocol.c_str())),
                               new SocketConnection(socket), nullptr);
        link.set(bridge, UNO_QUERY);
        writeCells(settings, points, bridge, *socket, OUString::fromUtf8(OString(object.c_str())),
                   report);
    } catch (...) {
        caught("error");
    }
    // The references into the office went with writeCells; now the link itself.
    try {
        if (link.is()) {
            link->dispose();
        }
    } catch (...) {
        const ExportOutcome outcome = report.outcome;
        caught("closing the link");
        // The cells were written or not before the link went: only its end failed.
        report.outcome = outcome;
    }
}
