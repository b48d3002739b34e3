// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "spreadsheet_export.h"

#include "export_abort.h"
#include "office_attach.h"
#include "office_choice.h"
#include "office_module.h"
#include "unix_socket.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The pipe's name and the two other parts of a UNO URL: the protocol, the object to ask for.
struct UnoAddress {
    std::string pipeName;
    std::string protocol;
    std::string object;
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
    return UnoAddress{std::string(name), std::string(protocol), std::string(object)};
}

// The export's link to the office, and a second one to the same office for the process that
// closes the export's undo step if this program ends first (empty where it could not be made).
struct Links {
    std::shared_ptr<UnixSocket> cells;
    std::shared_ptr<UnixSocket> guard;
};

using Connected = std::variant<Links, ExportOutcome>;

// The office's pipe, connected and checked. When nothing listens on it, a running office of
// this user is asked to accept it and the pipe is tried until it appears or time runs out.
Connected reachOffice(const ExportSettings& settings, const std::string& exportPipe,
                      ExportAbort& abort, Clock::time_point deadline) {
    auto chosen = targetOf(settings, exportPipe, abort, deadline);
    if (const auto* outcome = std::get_if<ExportOutcome>(&chosen)) {
        return *outcome;
    }
    const Target& target = std::get<Target>(chosen);
    const std::string& pipeName = target.pipeName;
    const std::string path = pipeSocketPath(pipeName);
    const auto linked = [&](std::shared_ptr<UnixSocket> socket) {
        noteStep(settings, "pipe " + path, "connected");
        auto guard = connectOwnSocket(path, abort, deadline, peerOf(*socket));
        auto* second = std::get_if<std::shared_ptr<UnixSocket>>(&guard);
        noteStep(settings, "pipe " + path,
                 second != nullptr ? "connected for the undo guard"
                                   : "not connected for the undo guard");
        return Links{std::move(socket), second != nullptr ? *second : nullptr};
    };
    const auto outcomeOf = [&](SocketRefusal refusal) {
        noteStep(settings, "pipe " + path,
                 refusal == SocketRefusal::Foreign ? "refused: not this user's" : "no answer");
        return refusal == SocketRefusal::Foreign ? ExportOutcome::ForeignPipe
                                                 : ExportOutcome::NoAnswer;
    };
    auto connected = connectOwnSocket(path, abort, deadline, target.peer);
    if (const auto* refusal = std::get_if<SocketRefusal>(&connected)) {
        if (*refusal != SocketRefusal::Absent) {
            return outcomeOf(*refusal);
        }
        noteStep(settings, "pipe " + path, "nothing listens");
    } else {
        return linked(std::get<std::shared_ptr<UnixSocket>>(connected));
    }

    bool asked = false;
    bool silent = false;
    bool sandboxed = false;
    for (const RunningOffice& office : target.offices) {
        const std::string step = "office " + std::to_string(office.pid);
        if (office.sandboxed) {
            noteStep(settings, step, "in a sandbox: not asked");
            sandboxed = true;
            continue;
        }
        const AttachResult result = askToAccept(office, pipeName, abort, deadline);
        noteStep(settings, step,
                 result == AttachResult::Asked  ? "asked to accept the pipe"
                 : result == AttachResult::Gone ? "takes no requests"
                                                : "no answer");
        asked = result == AttachResult::Asked;
        silent = silent || result == AttachResult::NoAnswer;
        if (asked || abort.aborted() || Clock::now() >= deadline) {
            break;
        }
    }
    if (!asked) {
        return silent      ? ExportOutcome::NoAnswer
               : sandboxed ? ExportOutcome::Sandboxed
                           : ExportOutcome::NoOffice;
    }
    // The office opens the pipe while it handles the request, a moment after the launcher has
    // handed it over.
    for (;;) {
        connected = connectOwnSocket(path, abort, deadline, target.peer);
        if (const auto* socket = std::get_if<std::shared_ptr<UnixSocket>>(&connected)) {
            return linked(*socket);
        }
        if (const auto refusal = std::get<SocketRefusal>(connected);
            refusal != SocketRefusal::Absent) {
            return outcomeOf(refusal);
        }
        if (abort.sleepUntil(std::min(deadline, Clock::now() + 10ms)) || Clock::now() >= deadline) {
            noteStep(settings, "pipe " + path, "did not open in time");
            return ExportOutcome::NoAnswer;
        }
    }
}

ExportReport runExport(const ExportSettings& settings, const std::vector<CapturedPoint>& points,
                       ExportAbort& abort, Clock::time_point deadline) {
    ExportReport report;
    const auto address = parseAddress(settings.connection);
    if (!address) {
        noteStep(settings, "address", "does not parse: " + settings.connection);
        report.outcome = ExportOutcome::BadAddress;
        return report;
    }
    // Before anything else, so that an export that cannot talk to the office neither asks an
    // office to accept the pipe nor connects to it.
    const OfficeModule module = loadOfficeModule(settings.officeModule);
    noteStep(settings, "office module", module.writeCells != nullptr ? "loaded" : module.error);
    if (module.writeCells == nullptr) {
        report.outcome = ExportOutcome::NoOfficeModule;
        return report;
    }
    auto reached = reachOffice(settings, address->pipeName, abort, deadline);
    if (const auto* outcome = std::get_if<ExportOutcome>(&reached)) {
        report.outcome = *outcome;
        return report;
    }
    const auto [socket, guard] = std::get<Links>(reached);
    // From here on, an abort shuts the socket down: the bridge's reader then sees the end of
    // the link, the bridge goes, and the call waiting for an answer throws.
    abort.watch(socket);
    module.writeCells(settings, points, socket, guard, address->protocol, address->object, report);
    if (report.outcome == ExportOutcome::ConnectionLost &&
        (abort.aborted() || Clock::now() >= deadline)) {
        noteStep(settings, "time limit", abort.aborted() ? "aborted" : "reached");
        report.outcome = ExportOutcome::NoAnswer;
    }
    socket->shutDown();
    abort.unwatch();
    return report;
}

// After the time limit, how long an aborted export may take to come back. Aborting ends every
// wait of the export, so this is only a safety margin.
constexpr std::chrono::milliseconds kAbortGrace{400};

// One export's state, shared by its worker and the caller, so that a worker the caller gave up
// on may outlive the call.
struct Job {
    Job(const ExportSettings& settings, const std::vector<CapturedPoint>& points)
        : settings(settings), points(points), deadline(Clock::now() + settings.timeLimit) {}
    const ExportSettings settings;
    const std::vector<CapturedPoint> points;
    const Clock::time_point deadline;
    ExportAbort abort;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<ExportReport> report;

    // The report, once the export has ended; waits for it until the time given.
    std::optional<ExportReport> waitUntil(Clock::time_point until) {
        std::unique_lock lock(mutex);
        ended.wait_until(lock, until, [&] { return report.has_value(); });
        return report;
    }
};

// A fault of the program, not of the office, with its message in the export's log.
ExportReport programFault(const ExportSettings& settings, std::string_view message) {
    noteStep(settings, "error", message);
    ExportReport report;
    report.outcome = ExportOutcome::ProgramFault;
    noteStep(settings, "ended", exportStatusText(report, 0));
    return report;
}

void work(const std::shared_ptr<Job>& job) {
    const ExportSettings& settings = job->settings;
    ExportReport report;
    // Only the program's own code throws here (the office module never does): a fault of the
    // program, not of the office.
    try {
        report = runExport(settings, job->points, job->abort, job->deadline);
    } catch (const std::exception& error) {
        report.outcome = ExportOutcome::ProgramFault;
        noteStep(settings, "error", error.what());
    } catch (...) {
        report.outcome = ExportOutcome::ProgramFault;
        noteStep(settings, "error", "an exception of unknown type");
    }
    noteStep(settings, "ended", exportStatusText(report, job->points.size()));
    const std::lock_guard lock(job->mutex);
    job->report = report;
    job->ended.notify_all();
}

// After a failure of the waiting itself: the worker is told to end and let go, since a thread
// that is neither joined nor let go ends the process.
void letGo(Job& job, std::thread& worker) noexcept {
    job.abort.abort();
    if (worker.joinable()) {
        worker.detach();
    }
}

} // namespace

ExportReport exportToActiveSheet(const ExportSettings& settings,
                                 const std::vector<CapturedPoint>& points) {
    std::shared_ptr<Job> job;
    std::thread worker;
    try {
        job = std::make_shared<Job>(settings, points);
        worker = std::thread(work, job);
    } catch (const std::exception& error) {
        return programFault(settings, error.what());
    } catch (...) {
        return programFault(settings, "an exception of unknown type");
    }
    try {
        auto report = job->waitUntil(job->deadline);
        if (!report) {
            job->abort.abort();
            report = job->waitUntil(job->deadline + kAbortGrace);
        }
        if (report) {
            worker.join();
            return *report;
        }
        // The worker holds its share of the job and ends on its own; the user gets the window
        // back now.
        worker.detach();
        return ExportReport{ExportOutcome::NoAnswer, {}, {}};
    } catch (const std::exception& error) {
        // Waiting failed, which only a broken thread library does.
        letGo(*job, worker);
        return programFault(settings, error.what());
    } catch (...) {
        letGo(*job, worker);
        return programFault(settings, "an exception of unknown type");
    }
}

} // namespace quillmark
