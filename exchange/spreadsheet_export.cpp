#include "spreadsheet_export.h"

#include "export_abort.h"
#include "office_attach.h"
#include "socket_connection.h"
#include "unix_socket.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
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
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace quillmark {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using rtl::OString;
using rtl::OUString;

OUString toOUString(std::string_view text) {
    return OStringToOUString(OString(text.data(), static_cast<sal_Int32>(text.size())),
                             RTL_TEXTENCODING_UTF8);
}

std::string toUtf8(const OUString& text) {
    const OString bytes = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

// The pipe's name and the two other parts of a UNO URL: the protocol, the object to ask for.
struct UnoAddress {
    std::string pipeName;
    OUString protocol;
    OUString object;
};

// The name goes into a file name and into the launcher's argument: plain characters only.
bool plainName(std::string_view name) {
    return !name.empty() && name.size() <= 64 &&
           name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                  "0123456789_.-") == std::string_view::npos;
}

std::optional<UnoAddress> parseAddress(std::string_view text) {
    if (text.starts_with("uno:")) {
        text.remove_prefix(4);
    }
    const auto first = text.find(';');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = text.find(';', first + 1);
    if (second == std::string_view::npos || text.find(';', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view connection = text.substr(0, first);
    const std::string_view protocol = text.substr(first + 1, second - first - 1);
    const std::string_view object = text.substr(second + 1);
    // A socket would let every local user write into the user's documents: pipes only.
    if (!connection.starts_with("pipe,") || protocol.empty() || object.empty()) {
        return std::nullopt;
    }
    connection.remove_prefix(5);
    std::string_view name;
    while (!connection.empty()) {
        const auto comma = std::min(connection.find(','), connection.size());
        const std::string_view parameter = connection.substr(0, comma);
        if (parameter.starts_with("name=")) {
            name = parameter.substr(5);
        }
        connection.remove_prefix(std::min(comma + 1, connection.size()));
    }
    if (!plainName(name)) {
        return std::nullopt;
    }
    return UnoAddress{std::string(name), toOUString(protocol), toOUString(object)};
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

using Connected = std::variant<std::shared_ptr<UnixSocket>, ExportOutcome>;

// The office's pipe, connected and checked. When nothing listens on it, a running office of
// this user is asked to accept it and the pipe is tried until it appears or time runs out.
Connected reachOffice(const ExportSettings& settings, const std::string& pipeName,
                      const ExportAbort& abort, Clock::time_point deadline) {
    const std::string path = pipeSocketPath(pipeName);
    const auto outcomeOf = [](SocketRefusal refusal) {
        return refusal == SocketRefusal::Foreign ? ExportOutcome::ForeignPipe
                                                 : ExportOutcome::NoAnswer;
    };
    auto connected = connectOwnSocket(path, abort, deadline);
    if (const auto* refusal = std::get_if<SocketRefusal>(&connected)) {
        if (*refusal != SocketRefusal::Absent) {
            return outcomeOf(*refusal);
        }
    } else {
        return std::get<std::shared_ptr<UnixSocket>>(connected);
    }

    bool asked = false;
    bool silent = false;
    for (const RunningOffice& office : findOwnOffices(settings.considerOffice)) {
        const AttachResult result = askToAccept(office, pipeName, abort, deadline);
        asked = result == AttachResult::Asked;
        silent = silent || result == AttachResult::NoAnswer;
        if (asked || abort.aborted() || Clock::now() >= deadline) {
            break;
        }
    }
    if (!asked) {
        return silent ? ExportOutcome::NoAnswer : ExportOutcome::NoOffice;
    }
    // The office opens the pipe while it handles the request, a moment after the launcher has
    // handed it over.
    for (;;) {
        connected = connectOwnSocket(path, abort, deadline);
        if (const auto* socket = std::get_if<std::shared_ptr<UnixSocket>>(&connected)) {
            return *socket;
        }
        if (const auto refusal = std::get<SocketRefusal>(connected);
            refusal != SocketRefusal::Absent) {
            return outcomeOf(refusal);
        }
        if (abort.sleepUntil(std::min(deadline, Clock::now() + 10ms)) || Clock::now() >= deadline) {
            return ExportOutcome::NoAnswer;
        }
    }
}

// All calls into the office, in order; any exception ends them. The report carries the
// document's and sheet's names as soon as they are known.
void writeCells(const ExportSettings& settings, const std::vector<CapturedPoint>& points,
                const Reference<css::bridge::XBridge>& bridge, const OUString& object,
                ExportReport& report) {
    report.outcome = ExportOutcome::ConnectionLost;
    const Reference<css::uno::XComponentContext> remote(bridge->getInstance(object),
                                                        UNO_QUERY_THROW);
    const auto desktop = css::frame::Desktop::create(remote);
    const Reference<css::sheet::XSpreadsheetDocument> document(desktop->getCurrentComponent(),
                                                               UNO_QUERY);
    const Reference<css::frame::XModel> model(document, UNO_QUERY);
    const Reference<css::sheet::XSpreadsheetView> view(
        model.is() ? model->getCurrentController() : nullptr, UNO_QUERY);
    const auto sheet = view.is() ? view->getActiveSheet() : nullptr;
    if (!sheet.is()) {
        report.outcome = ExportOutcome::NotSpreadsheet;
        return;
    }
    if (const Reference<css::frame::XTitle> title(model, UNO_QUERY); title.is()) {
        report.document = toUtf8(title->getTitle());
    }
    if (const Reference<css::container::XNamed> named(sheet, UNO_QUERY); named.is()) {
        report.sheet = toUtf8(named->getName());
    }
    // The office's API writes into a read-only document and a protected sheet all the same,
    // and the user would lose the cells at the next save or find a protection broken.
    if (const Reference<css::frame::XStorable> storable(model, UNO_QUERY);
        storable.is() && storable->isReadonly()) {
        report.outcome = ExportOutcome::ReadOnly;
        return;
    }
    if (const Reference<css::util::XProtectable> protectable(sheet, UNO_QUERY);
        protectable.is() && protectable->isProtected()) {
        report.outcome = ExportOutcome::SheetProtected;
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

    writeText(1, 1, "x");
    writeText(1, 2, "y");
    for (std::size_t k = 1; k <= points.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        writeNumber(row, 1, points[k - 1].x);
        writeNumber(row, 2, points[k - 1].y);
    }
    report.outcome = ExportOutcome::Written;
}

ExportReport runExport(const ExportSettings& settings, const std::vector<CapturedPoint>& points,
                       ExportAbort& abort, Clock::time_point deadline) {
    ExportReport report;
    const auto address = parseAddress(settings.connection);
    if (!address) {
        return report;
    }
    auto reached = reachOffice(settings, address->pipeName, abort, deadline);
    if (const auto* outcome = std::get_if<ExportOutcome>(&reached)) {
        report.outcome = *outcome;
        return report;
    }
    const auto socket = std::get<std::shared_ptr<UnixSocket>>(reached);
    // From here on, an abort shuts the socket down: the bridge's reader then sees the end of
    // the link, the bridge goes, and the call waiting for an answer throws.
    abort.watch(socket);
    Reference<css::lang::XComponent> link;
    try {
        const auto bridge = css::bridge::BridgeFactory::create(localContext())
                                ->createBridge(OUString(), address->protocol,
                                               new SocketConnection(socket), nullptr);
        link.set(bridge, UNO_QUERY);
        writeCells(settings, points, bridge, address->object, report);
    } catch (...) {
        // Everything already written stays.
    }
    if (report.outcome == ExportOutcome::ConnectionLost &&
        (abort.aborted() || Clock::now() >= deadline)) {
        report.outcome = ExportOutcome::NoAnswer;
    }
    // The references into the office went with writeCells; now the link itself.
    try {
        if (link.is()) {
            link->dispose();
        }
    } catch (...) {
    }
    socket->shutDown();
    abort.unwatch();
    return report;
}

} // namespace

struct ExportJob::State {
    ExportSettings settings;
    std::vector<CapturedPoint> points;
    Clock::time_point deadline;
    ExportAbort abort;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<ExportReport> report;
    std::function<void()> finished;
};

ExportJob::ExportJob(ExportSettings settings, std::vector<CapturedPoint> points,
                     std::function<void()> finished)
    : state_(std::make_shared<State>()) {
    state_->settings = std::move(settings);
    state_->points = std::move(points);
    state_->deadline = Clock::now() + state_->settings.timeLimit;
    state_->finished = std::move(finished);
    // The worker holds a share of the state, so that it may outlive a job that let it go.
    worker_ = std::thread([state = state_] {
        ExportReport report;
        try {
            report = runExport(state->settings, state->points, state->abort, state->deadline);
        } catch (...) {
            report.outcome = ExportOutcome::ConnectionLost;
        }
        const std::lock_guard lock(state->mutex);
        state->report = report;
        state->ended.notify_all();
        if (state->finished) {
            state->finished();
        }
    });
}

ExportJob::~ExportJob() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->finished = nullptr;
    }
    if (!waitUntil(Clock::now())) {
        abort();
    }
    // Never later than the grace after the time limit, which the caller may have waited out.
    if (waitUntil(std::min(Clock::now() + kAbortGrace, state_->deadline + kAbortGrace))) {
        worker_.join();
    } else {
        worker_.detach();
    }
}

ExportJob::Clock::time_point ExportJob::deadline() const {
    return state_->deadline;
}

void ExportJob::abort() {
    state_->abort.abort();
}

std::optional<ExportReport> ExportJob::waitUntil(Clock::time_point until) {
    std::unique_lock lock(state_->mutex);
    state_->ended.wait_until(lock, until, [&] { return state_->report.has_value(); });
    return state_->report;
}

ExportReport exportToActiveSheet(const ExportSettings& settings,
                                 const std::vector<CapturedPoint>& points) {
    try {
        ExportJob job(settings, points);
        if (auto report = job.waitUntil(job.deadline())) {
            return *report;
        }
        job.abort();
        if (auto report = job.waitUntil(job.deadline() + kAbortGrace)) {
            return *report;
        }
    } catch (...) {
    }
    return ExportReport{ExportOutcome::NoAnswer, {}, {}};
}

} // namespace quillmark
