// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_bridge.h"

#include "cell_edit.h"
#include "office_context.h"
#include "open_undo_steps.h"
#include "socket_connection.h"
#include "step_guard.h"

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
#include <cppuhelper/exc_hlp.hxx>
#include <rtl/byteseq.hxx>
#include <rtl/ustring.hxx>
#include <typelib/typedescription.hxx>
#include <uno/threadpool.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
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

OUString undoTitle(std::size_t pointCount) {
    const std::string title = std::string(kUndoTitlePrefix) + std::to_string(pointCount) +
                              (pointCount == 1 ? " point" : " points");
    return OUString::createFromAscii(title.c_str());
}

// The number by which the office's protocol names the call that ends an undo step, so that the
// connection can tell when that call has gone out.
sal_Int32 stepEndFunction() {
    css::uno::TypeDescription type(cppu::UnoType<css::document::XUndoManager>::get());
    type.makeComplete();
    const auto* manager = reinterpret_cast<const typelib_InterfaceTypeDescription*>(type.get());
    const OUString name =
        OUString::createFromAscii("com.sun.star.document.XUndoManager::leaveUndoContext");
    for (sal_Int32 k = 0; manager != nullptr && k < manager->nAllMembers; ++k) {
        if (OUString(manager->ppAllMembers[k]->pTypeName) == name) {
            return manager->pMapMemberIndexToFunctionIndex[k];
        }
    }
    return -1;
}

// What the undo step's guard is given: its own link to the office, and what to ask for on it.
struct StepLink {
    std::shared_ptr<UnixSocket> socket;
    std::string protocol;
    std::string object;
};

// The export's cells as one step of the document's undo list, so that one Undo in the office
// takes the whole export back and the user's earlier steps are not pushed out of the list.
// Where the document has no undo manager, or it refuses the step, the cells are written as
// single steps of their own.
class UndoStep {
public:
    UndoStep(const ExportSettings& settings, const Reference<css::frame::XModel>& model,
             std::size_t pointCount, UnixSocket& socket, const StepLink& guardLink)
        : settings_(settings), socket_(socket) {
        const Reference<css::document::XUndoManagerSupplier> supplier(model, UNO_QUERY);
        try {
            const auto undo = supplier.is() ? supplier->getUndoManager() : nullptr;
            if (undo.is()) {
                closeLeftOpen(undo);
                // Before the step opens: from then on a program that ends, however it ends,
                // leaves the guard to close it.
                guard_.emplace(guardLink.socket, socket, guardLink.protocol, guardLink.object);
                noteStep(settings_, "undo step", guard_->started() ? "guarded" : "without a guard");
                undo->enterUndoContext(undoTitle(pointCount));
                undo_ = undo;
                socket.setLastWords([undo, &socket, thread = callingThread(), out = endSent_] {
                    *out = leaveBeforeTheCut(undo, socket, thread);
                });
            }
        } catch (const css::uno::Exception& error) {
            noteStep(settings_, "undo step", "refused: " + toStdString(error.Message));
        }
    }
    // Also after a failure, as long as the office still answers: a step left open would take
    // in the user's next edits and refuse every Undo. Not when an abort has already sent the
    // step's end. Where the end did not go out, the guard sends it.
    ~UndoStep() {
        try {
            if (undo_.is() && socket_.takeLastWords()) {
                undo_->leaveUndoContext();
                *endSent_ = true;
            }
        } catch (const css::uno::Exception& error) {
            noteStep(settings_, "undo step", "not closed: " + toStdString(error.Message));
        } catch (...) {
        }
        if (guard_ && (*endSent_ || !undo_.is())) {
            guard_->standDown();
        }
    }
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    // The identity under which the calling thread's calls reach the office. The office runs
    // the calls of one identity one after the other, in the order they came.
    static rtl::ByteSequence callingThread() {
        sal_Sequence* id = nullptr;
        uno_getIdOfCurrentThread(&id);
        rtl::ByteSequence thread(id, rtl::BYTESEQ_NOACQUIRE);
        uno_releaseIdFromCurrentThread();
        return thread;
    }

    // An abort cuts the link while the export waits for an office that has stopped answering:
    // the step's end goes out first, from a thread of its own, since its answer never comes
    // before the cut. It goes under the export thread's identity, so that the office, once it
    // resumes, runs it after the cell write it was still waiting on and not beside it: no cell
    // lands after the step has closed. The wait is for that message itself to be written, short
    // and bounded, within the abort's grace.
    static bool leaveBeforeTheCut(const Reference<css::document::XUndoManager>& undo,
                                  const UnixSocket& socket, const rtl::ByteSequence& thread) {
        const unsigned before = socket.stepEndsSent();
        std::thread([undo, thread] {
            const bool bound = uno_bindIdToCurrentThread(thread.getHandle());
            try {
                undo->leaveUndoContext();
            } catch (...) {
            }
            if (bound) {
                uno_releaseIdFromCurrentThread();
            }
        }).detach();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (socket.stepEndsSent() == before && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return socket.stepEndsSent() != before;
    }

    const ExportSettings& settings_;
    UnixSocket& socket_;
    // Set by whichever sends the step's end, the abort's thread or this one.
    std::shared_ptr<std::atomic<bool>> endSent_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<StepGuard> guard_;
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
                const StepLink& guardLink, const OUString& object, ExportReport& report) {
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
        auto found = Reference<css::table::XCell>(sheet->getCellByPosition(column - 1, row - 1),
                                                  css::uno::UNO_SET_THROW);
        if (settings.beforeCellWritten) {
            settings.beforeCellWritten(row, column);
        }
        return found;
    };
    const auto writeText = [&](int row, int column, const char* text) {
        Reference<css::text::XText>(cell(row, column), UNO_QUERY_THROW)
            ->setString(OUString::createFromAscii(text));
    };

    const UndoStep step(settings, model, points.size(), socket, guardLink);
    writeText(1, 1, "x");
    writeText(1, 2, "y");
    report.rowsWritten = 1;
    for (std::size_t k = 1; k <= points.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        cell(row, 1)->setValue(points[k - 1].x);
        cell(row, 2)->setValue(points[k - 1].y);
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
                                             const std::shared_ptr<quillmark::UnixSocket>& guard,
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
                               new SocketConnection(socket, stepEndFunction()), nullptr);
        link.set(bridge, UNO_QUERY);
        writeCells(settings, points, bridge, *socket, StepLink{guard, protocol, object},
                   OUString::fromUtf8(OString(object.c_str())), report);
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
