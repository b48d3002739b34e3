// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "spreadsheet_export.h"

#include "export_abort.h"
#include "office_attach.h"
#include "office_module.h"
#include "unix_socket.h"
#include "window_stacking.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

using Connected = std::variant<std::shared_ptr<UnixSocket>, ExportOutcome>;

// The offices the export may ask, and the pipe it uses.
struct Target {
    std::vector<RunningOffice> offices;
    std::string pipeName;
    pid_t peer = 0; // when the pipe must be the chosen office's own
};

// With one office of this user nothing is chosen. With several, only the one the user worked
// in last is asked, on the export's pipe where that office already holds it and otherwise on
// a name of that office's own: the pipe an earlier export left with another office must not
// take the points there.
std::variant<Target, ExportOutcome> targetOf(const ExportSettings& settings,
                                             const std::string& pipeName) {
    Target target{findOwnOffices(settings.considerOffice), pipeName};
    std::vector<RunningOffice> reachable;
    std::ranges::copy_if(target.offices, std::back_inserter(reachable),
                         [](const RunningOffice& office) { return !office.sandboxed; });
    if (reachable.size() < 2) {
        return target;
    }
    const std::string path = pipeSocketPath(pipeName);
    std::optional<std::size_t> holder;
    for (std::size_t k = 0; k < reachable.size(); ++k) {
        if (listensOn(reachable[k].pid, path)) {
            holder = k;
        }
    }
    const auto chosen = officeWorkedInLast(reachable, windowsByStacking(), holder);
    if (!chosen) {
        noteStep(settings, "several offices", "none is plainly the one the user works in");
        return ExportOutcome::SeveralOffices;
    }
    const RunningOffice& office = reachable[*chosen];
    if (chosen != holder) {
        target.pipeName = pipeName + "_" + std::to_string(office.pid);
    }
    noteStep(settings, "several offices",
             "office " + std::to_string(office.pid) + " on pipe " + target.pipeName);
    target.peer = office.pid;
    target.offices = {office};
    return target;
}

// The office's pipe, connected and checked. When nothing listens on it, a running office of
// this user is asked to accept it and the pipe is tried until it appears or time runs out.
Connected reachOffice(const ExportSettings& settings, const std::string& exportPipe,
                      const ExportAbort& abort, Clock::time_point deadline) {
    auto chosen = targetOf(settings, exportPipe);
    if (const auto* outcome = std::get_if<ExportOutcome>(&chosen)) {
        return *outcome;
    }
    const Target& target = std::get<Target>(chosen);
    const std::string& pipeName = target.pipeName;
    const std::string path = pipeSocketPath(pipeName);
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
        noteStep(settings, "pipe " + path, "connected");
        return std::get<std::shared_ptr<UnixSocket>>(connected);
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
            noteStep(settings, "pipe " + path, "connected");
            return *socket;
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
    const auto socket = std::get<std::shared_ptr<UnixSocket>>(reached);
    // From here on, an abort shuts the socket down: the bridge's reader then sees the end of
    // the link, the bridge goes, and the call waiting for an answer throws.
    abort.watch(socket);
    module.writeCells(settings, points, socket, address->protocol, address->object, report);
    if (report.outcome == ExportOutcome::ConnectionLost &&
        (abort.aborted() || Clock::now() >= deadline)) {
        noteStep(settings, "time limit", abort.aborted() ? "aborted" : "reached");
        report.outcome = ExportOutcome::NoAnswer;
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
};

ExportJob::ExportJob(ExportSettings settings, std::vector<CapturedPoint> points)
    : state_(std::make_shared<State>()) {
    state_->settings = std::move(settings);
    state_->points = std::move(points);
    state_->deadline = Clock::now() + state_->settings.timeLimit;
    // The worker holds a share of the state, so that it may outlive a job that let it go.
    worker_ = std::thread([state = state_] {
        const ExportSettings& settings = state->settings;
        ExportReport report;
        // Only the program's own code throws here (the office module never does): a fault of
        // the program, not of the office.
        try {
            report = runExport(settings, state->points, state->abort, state->deadline);
        } catch (const std::exception& error) {
            report.outcome = ExportOutcome::ProgramFault;
            noteStep(settings, "error", error.what());
        } catch (...) {
            report.outcome = ExportOutcome::ProgramFault;
            noteStep(settings, "error", "an exception of unknown type");
        }
        noteStep(settings, "ended", exportStatusText(report, state->points.size()));
        const std::lock_guard lock(state->mutex);
        state->report = report;
        state->ended.notify_all();
    });
}

ExportJob::~ExportJob() {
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
