#include "spreadsheet_export.h"

#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string_view>
#include <thread>
#include <utility>

namespace quillmark {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using Clock = std::chrono::steady_clock;
using rtl::OString;
using rtl::OUString;

// After the connection has been torn down, a worker that still does not come back is left
// behind after this much longer, so that the caller returns in any case.
constexpr std::chrono::milliseconds kAbandonGrace{1000};

OUString toOUString(std::string_view text) {
    return OStringToOUString(OString(text.data(), static_cast<sal_Int32>(text.size())),
                             RTL_TEXTENCODING_UTF8);
}

// The three parts of a UNO URL: how to connect, the protocol, the object to ask for.
struct UnoAddress {
    OUString connection;
    OUString protocol;
    OUString object;
};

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
    const std::string_view connection = text.substr(0, first);
    const std::string_view protocol = text.substr(first + 1, second - first - 1);
    const std::string_view object = text.substr(second + 1);
    // A socket would let every local user write into the user's documents: pipes only.
    if (!(connection == "pipe" || connection.starts_with("pipe,")) || protocol.empty() ||
        object.empty()) {
        return std::nullopt;
    }
    return UnoAddress{toOUString(connection), toOUString(protocol), toOUString(object)};
}

// The process's own UNO context: it knows the office's types, so that references to the
// office's objects can be marshalled, and offers the connector and the bridge factory. It is
// built once and deliberately never destroyed: a worker left behind by a silent office may
// still be inside a call when the process ends.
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

struct Abandoned {};

// What the caller and the worker share. The caller watches the deadline; the worker moves it
// before every call into the office and reports the end.
struct Session {
    Session(const ExportSettings& s, const std::vector<CapturedPoint>& p)
        : settings(s), points(p) {}

    const ExportSettings settings;
    const std::vector<CapturedPoint> points;

    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point deadline;
    bool finished = false;
    bool abandoned = false;
    ExportOutcome outcome = ExportOutcome::Failed;
    // Local objects, kept so that the caller can tear the link down under a stuck call.
    Reference<css::connection::XConnection> connection;
    Reference<css::lang::XComponent> bridge;

    // Grants the next call into the office its answer time; stops a worker whose caller has
    // already given up.
    void nextCall() {
        const std::lock_guard lock(mutex);
        if (abandoned) {
            throw Abandoned{};
        }
        deadline = Clock::now() + settings.answerTimeout;
    }

    void finish(ExportOutcome result) {
        const std::lock_guard lock(mutex);
        outcome = result;
        finished = true;
        changed.notify_all();
    }
};

void tearDown(const Reference<css::connection::XConnection>& connection,
              const Reference<css::lang::XComponent>& bridge) {
    // Closing the connection wakes the bridge's reader; disposing the bridge then makes every
    // call still waiting for an answer throw.
    try {
        if (connection.is()) {
            connection->close();
        }
    } catch (...) {
    }
    try {
        if (bridge.is()) {
            bridge->dispose();
        }
    } catch (...) {
    }
}

// All calls into the office, in order. Any exception ends the writes.
void writeCells(Session& session) {
    session.nextCall();
    const auto address = parseAddress(session.settings.connection);
    if (!address) {
        return;
    }
    const auto context = localContext();

    session.nextCall();
    const auto connection =
        css::connection::Connector::create(context)->connect(address->connection);
    const auto bridge = css::bridge::BridgeFactory::create(context)->createBridge(
        OUString(), address->protocol, connection, nullptr);
    {
        const std::lock_guard lock(session.mutex);
        session.connection = connection;
        session.bridge.set(bridge, UNO_QUERY);
        if (session.abandoned) {
            throw Abandoned{};
        }
    }

    session.nextCall();
    const Reference<css::uno::XComponentContext> remote(bridge->getInstance(address->object),
                                                        UNO_QUERY_THROW);
    session.nextCall();
    const auto desktop = css::frame::Desktop::create(remote);
    session.nextCall();
    const auto current = desktop->getCurrentComponent();
    session.nextCall();
    const Reference<css::sheet::XSpreadsheetDocument> document(current, UNO_QUERY);
    if (!document.is()) {
        return;
    }
    session.nextCall();
    const Reference<css::frame::XModel> model(document, UNO_QUERY_THROW);
    session.nextCall();
    const auto controller = model->getCurrentController();
    session.nextCall();
    const Reference<css::sheet::XSpreadsheetView> view(controller, UNO_QUERY);
    if (!view.is()) {
        return;
    }
    session.nextCall();
    const auto sheet = view->getActiveSheet();
    if (!sheet.is()) {
        return;
    }

    const auto cell = [&](int row, int column) {
        session.nextCall();
        // A sheet whose document has gone may answer with no cell rather than an error.
        return Reference<css::table::XCell>(sheet->getCellByPosition(column - 1, row - 1),
                                            css::uno::UNO_SET_THROW);
    };
    const auto written = [&](int row, int column) {
        if (session.settings.afterCellWritten) {
            session.settings.afterCellWritten(row, column);
        }
    };
    const auto writeText = [&](int row, int column, const char* text) {
        const Reference<css::text::XText> target(cell(row, column), UNO_QUERY_THROW);
        session.nextCall();
        target->setString(OUString::createFromAscii(text));
        written(row, column);
    };
    const auto writeNumber = [&](int row, int column, double value) {
        const auto target = cell(row, column);
        session.nextCall();
        target->setValue(value);
        written(row, column);
    };

    writeText(1, 1, "x");
    writeText(1, 2, "y");
    const auto count = session.points.size();
    for (std::size_t k = 1; k <= count; ++k) {
        const int row = static_cast<int>(k) + 1;
        writeNumber(row, 1, session.points[k - 1].x);
        writeNumber(row, 2, session.points[k - 1].y);
    }
    const std::lock_guard lock(session.mutex);
    session.outcome = ExportOutcome::Written;
}

void work(const std::shared_ptr<Session>& session) {
    // A write into a pipe whose office has died raises SIGPIPE in the writing thread. Blocked
    // here, it is also blocked in the bridge's reader and writer threads, which inherit this
    // mask, and the write just fails.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    try {
        writeCells(*session);
    } catch (...) {
        // Every failure has the same outcome; the writes already done stay.
    }
    // The references into the office were dropped when writeCells returned; now let go of
    // the link itself.
    Reference<css::connection::XConnection> connection;
    Reference<css::lang::XComponent> bridge;
    ExportOutcome outcome = ExportOutcome::Failed;
    {
        const std::lock_guard lock(session->mutex);
        session->deadline = Clock::now() + session->settings.answerTimeout;
        std::swap(connection, session->connection);
        std::swap(bridge, session->bridge);
        outcome = session->outcome;
    }
    try {
        if (bridge.is()) {
            bridge->dispose();
        } else if (connection.is()) {
            connection->close();
        }
    } catch (...) {
    }
    session->finish(outcome);
}

} // namespace

ExportOutcome exportToActiveSheet(const ExportSettings& settings,
                                  const std::vector<CapturedPoint>& points) {
    try {
        // The worker owns a share of the session, so that it may outlive this call safely.
        auto session = std::make_shared<Session>(settings, points);
        std::unique_lock lock(session->mutex);
        session->deadline = Clock::now() + settings.answerTimeout;
        std::thread(work, session).detach();

        while (!session->finished && Clock::now() < session->deadline) {
            session->changed.wait_until(lock, session->deadline);
        }
        if (session->finished) {
            return session->outcome;
        }

        // The office is overdue. Tear the link down on a thread of its own, because even
        // closing could block, and give the worker a moment to come back.
        session->abandoned = true;
        std::thread(tearDown, session->connection, session->bridge).detach();
        session->changed.wait_for(lock, kAbandonGrace, [&] { return session->finished; });
        return ExportOutcome::Failed;
    } catch (...) {
        return ExportOutcome::Failed;
    }
}

} // namespace quillmark
