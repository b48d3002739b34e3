// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "number_text.h"
#include "office_fixture.h"
#include "process_listing.h"
#include "spreadsheet_export.h"
#include "unix_socket.h"

#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/NumberFormatter.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <com/sun/star/util/XProtectable.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quillmark {

void PrintTo(const ExportReport& report, std::ostream* out) {
    *out << "{outcome " << static_cast<int>(report.outcome) << ", \"" << report.document << "\", \""
         << report.sheet << "\"}";
}

} // namespace quillmark

namespace quillmark::testing {

void PrintTo(const Empty&, std::ostream* out) {
    *out << "(empty)";
}

namespace {

using css::uno::Reference;
using Clock = std::chrono::steady_clock;
using rtl::OUString;
using namespace std::chrono_literals;

// Values that only survive unrounded: a single-precision value widened, a decimal that binary
// cannot hold, the extremes of the range and a subnormal.
const std::vector<CapturedPoint> kThreePoints = {
    {3.333333432674408, 0.1},
    {-2.5e-300, 1.7976931348623157e308},
    {4.9406564584124654e-324, -123456.78901234567},
};

std::vector<CapturedPoint> fullStore() {
    std::vector<CapturedPoint> points;
    for (int k = 1; k <= 100; ++k) {
        points.push_back({k / 3.0 + 1e-9, -1.0 / k});
    }
    return points;
}

// The steps an export records, as "step: detail". The export's thread may outlive the call
// that gave up on it, so the lines are shared with it and guarded.
class StepRecord {
public:
    std::function<void(std::string_view, std::string_view)> recorder() const {
        return [shared = shared_](std::string_view step, std::string_view detail) {
            const std::lock_guard lock(shared->mutex);
            shared->lines.push_back(std::string(step) + ": " + std::string(detail));
        };
    }
    std::vector<std::string> lines() const {
        const std::lock_guard lock(shared_->mutex);
        return shared_->lines;
    }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// Row 1 holds the headings as texts, row k + 1 point k as numbers.
void expectExported(const Reference<css::sheet::XSpreadsheet>& sheet,
                    const std::vector<CapturedPoint>& points) {
    EXPECT_EQ(OfficeClient::read(sheet, 1, 1), CellContent(std::string("x")));
    EXPECT_EQ(OfficeClient::read(sheet, 1, 2), CellContent(std::string("y")));
    for (std::size_t k = 1; k <= points.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        EXPECT_EQ(OfficeClient::read(sheet, row, 1), CellContent(points[k - 1].x)) << "row " << row;
        EXPECT_EQ(OfficeClient::read(sheet, row, 2), CellContent(points[k - 1].y)) << "row " << row;
    }
}

TEST(SpreadsheetExport, WritesHeadingsAndUnroundedNumbersAndNothingElse) {
    const auto pipe = uniquePipeName("written");
    Office office(pipe);

    struct Case {
        const char* name;
        std::vector<CapturedPoint> points;
    };
    const Case cases[] = {
        {"no points", {}},
        {"three points", kThreePoints},
        {"full store", fullStore()},
    };
    for (const auto& [name, points] : cases) {
        SCOPED_TRACE(name);
        const int below = static_cast<int>(points.size()) + 2;
        {
            OfficeClient client(pipe);
            client.create("scalc");
            const auto sheet = client.currentSheet();
            OfficeClient::write(sheet, 1, 3, 42.0);
            OfficeClient::write(sheet, 2, 4, std::string("note"));
            OfficeClient::write(sheet, below, 1, std::string("below"));
        }

        ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), points).outcome,
                  ExportOutcome::Written);

        OfficeClient client(pipe);
        const auto sheet = client.currentSheet();
        expectExported(sheet, points);
        EXPECT_EQ(OfficeClient::read(sheet, below, 1), CellContent(std::string("below")));
        EXPECT_EQ(OfficeClient::read(sheet, below, 2), CellContent(Empty{}));
        EXPECT_EQ(OfficeClient::read(sheet, 1, 3), CellContent(42.0));
        EXPECT_EQ(OfficeClient::read(sheet, 2, 4), CellContent(std::string("note")));
    }
}

TEST(SpreadsheetExport, SecondExportWithFewerPointsLeavesTheLowerRows) {
    const auto pipe = uniquePipeName("again");
    Office office(pipe);
    OfficeClient(pipe).create("scalc");
    const std::vector<CapturedPoint> first = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const std::vector<CapturedPoint> second = {{-1.5, -2.5}};

    ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), first).outcome, ExportOutcome::Written);
    ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), second).outcome, ExportOutcome::Written);

    OfficeClient client(pipe);
    const auto sheet = client.currentSheet();
    expectExported(sheet, {{-1.5, -2.5}, {3, 4}, {5, 6}, {7, 8}});
    EXPECT_EQ(OfficeClient::read(sheet, 6, 1), CellContent(Empty{}));
}

// The office answers on the pipe, but the export cannot begin: its calls into the office are
// in a module that is missing or is some other library, or the address it was given is no
// pipe's. It fails before it tries the pipe, with an outcome of its own rather than as if no
// office ran, sends nothing, records why, and the next export with all in place writes.
TEST(SpreadsheetExport, WithoutItsOfficeModuleOrAPipeAddressFailsBeforeThePipeAndSendsNothing) {
    const auto pipe = uniquePipeName("no_module");
    Office office(pipe);
    OfficeClient(pipe).create("scalc");
    struct Case {
        const char* name;
        std::string module;
        std::string connection;
        ExportOutcome expected;
        std::string recorded; // in the detail of the step that failed
    };
    const Case cases[] = {
        {"missing module", "/nonexistent/libquillmark_office.so", connectionFor(pipe),
         ExportOutcome::NoOfficeModule, "/nonexistent/libquillmark_office.so"},
        {"a library without the entry point", QUILLMARK_LIBRARY_WITHOUT_ENTRY_POINT,
         connectionFor(pipe), ExportOutcome::NoOfficeModule, "quillmark_office_write_cells"},
        {"a socket address", QUILLMARK_OFFICE_MODULE,
         "socket,host=localhost,port=2002;urp;StarOffice.ComponentContext",
         ExportOutcome::BadAddress, "socket,host=localhost"},
        {"a pipe name that is a path", QUILLMARK_OFFICE_MODULE,
         "pipe,name=../" + pipe + ";urp;StarOffice.ComponentContext", ExportOutcome::BadAddress,
         "name=../"},
    };
    for (const auto& [name, module, connection, expected, recorded] : cases) {
        SCOPED_TRACE(name);
        auto settings = exportSettingsFor(pipe);
        settings.officeModule = module;
        settings.connection = connection;
        StepRecord record;
        settings.recordStep = record.recorder();
        EXPECT_EQ(exportToActiveSheet(settings, kThreePoints), (ExportReport{expected, "", ""}));
        const auto steps = record.lines();
        // The failed step, then the end: neither the pipe nor an office was tried.
        ASSERT_EQ(steps.size(), 2u) << ::testing::PrintToString(steps);
        EXPECT_NE(steps.front().find(recorded), std::string::npos) << steps.front();
        EXPECT_EQ(steps.back().substr(0, 7), "ended: ");
        OfficeClient client(pipe);
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 1, 1), CellContent(Empty{}));
    }
    ASSERT_EQ(exportToActiveSheet(exportSettingsFor(pipe), kThreePoints).outcome,
              ExportOutcome::Written);
    OfficeClient client(pipe);
    expectExported(client.currentSheet(), kThreePoints);
}

// The user's own LibreOffice, with windows and no pipe, as it starts from the desktop.
TEST(SpreadsheetExport, AsksTheUsersRunningOfficeToAcceptThePipeWithoutANewWindowOrProcess) {
    const auto pipe = uniquePipeName("attach");
    PrivateDisplay display;
    Office office(pipe, {.acceptPipe = false, .display = &display});
    auto settings = exportSettingsFor(pipe);
    settings.considerOffice = [&](std::string_view url) { return url == office.profileUrl(); };

    // The office takes requests once its single-instance pipe listens; its spreadsheet
    // becomes the current document a little later, so the first exports may still fail.
    const auto limit = Clock::now() + 90s;
    while (findOwnOffices(settings.considerOffice).empty() && Clock::now() < limit) {
        std::this_thread::sleep_for(50ms);
    }
    struct stat file {};
    ASSERT_NE(lstat(pipeSocketPath(pipe).c_str(), &file), 0) << "the office accepts the pipe";

    // On its first start with a new profile the office replaces its process once.
    ExportReport report;
    std::vector<pid_t> before;
    for (;;) {
        // Between the two processes of that first start there is none for a moment.
        before = office.programs();
        while (before.empty() && Clock::now() < limit) {
            std::this_thread::sleep_for(50ms);
            before = office.programs();
        }
        ASSERT_EQ(before.size(), 1u);
        const auto start = Clock::now();
        report = exportToActiveSheet(settings, kThreePoints);
        const auto elapsed = Clock::now() - start;
        std::cout << "attaching export: " << static_cast<int>(report.outcome) << " after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms"
                  << std::endl;
        EXPECT_LT(elapsed, 5s);
        if (report.outcome == ExportOutcome::Written || Clock::now() > limit) {
            break;
        }
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_EQ(report.outcome, ExportOutcome::Written);
    EXPECT_EQ(report.sheet, "Sheet1");
    EXPECT_EQ(office.programs(), before) << "an office process was started";

    OfficeClient client(pipe);
    EXPECT_EQ(client.frameCount(), 1) << "a window was opened";
    expectExported(client.currentSheet(), kThreePoints);
}

// After a failed export the points go to the clipboard with the user's decimal separator. A
// German user's spreadsheet reads what is pasted by the German number recognition, which
// takes a period for a thousands separator: every value must come back as the number its
// value box shows.
TEST(PointsOnTheClipboard, ReadBackAsTheValueBoxesShowThemByTheOfficesGermanNumberRecognition) {
    const auto pipe = uniquePipeName("pasted");
    Office office(pipe);
    OfficeClient client(pipe);
    const auto document = client.create("scalc");
    const auto formatter = css::util::NumberFormatter::create(client.context());
    const Reference<css::util::XNumberFormatsSupplier> supplier(document,
                                                                css::uno::UNO_QUERY_THROW);
    formatter->attachNumberFormatsSupplier(supplier);
    const Reference<css::util::XNumberFormatTypes> types(supplier->getNumberFormats(),
                                                         css::uno::UNO_QUERY_THROW);
    const sal_Int32 german =
        types->getStandardFormat(css::util::NumberFormat::NUMBER,
                                 css::lang::Locale(OUString::createFromAscii("de"),
                                                   OUString::createFromAscii("DE"), OUString()));

    std::vector<CapturedPoint> points = kThreePoints;
    const auto full = fullStore();
    points.insert(points.end(), full.begin(), full.end());
    points.push_back({1234.5, -1e21});
    points.push_back({1.7976931348623157e308, 2.2250738585072014e-308});
    std::istringstream lines(pointsAsTabSeparated(points, ","));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "x\ty");
    for (const CapturedPoint& point : points) {
        ASSERT_TRUE(std::getline(lines, line));
        const auto tab = line.find('\t');
        // The numbers the value boxes' texts stand for.
        const double values[] = {textToNumber(numberToText(point.x)),
                                 textToNumber(numberToText(point.y))};
        const std::string texts[] = {line.substr(0, tab), line.substr(tab + 1)};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(texts[k]);
            // The office reads every text of a subnormal number as 0, in any form: no text
            // can carry one. The largest doubles show rounded up beyond the double range.
            if (std::fpclassify(values[k]) == FP_SUBNORMAL || !std::isfinite(values[k])) {
                continue;
            }
            double read = 0;
            try {
                read = formatter->convertStringToNumber(
                    german, OUString::createFromAscii(texts[k].c_str()));
            } catch (const css::uno::Exception&) {
                ADD_FAILURE() << "not read as a number";
                continue;
            }
            EXPECT_EQ(read, values[k]);
        }
    }
}

// The user's LibreOffice in a sandbox, as Flatpak and Snap run it, or a bubblewrap launcher
// that shares the machine's files: its soffice.bin shows in /proc, but its program, its root,
// its /tmp (where its pipes are) or its network are the sandbox's. The export says so, and
// neither asks that office nor starts one.
TEST(SpreadsheetExport, NamesTheUsersOfficeInASandboxAndNeitherAsksNorStartsOne) {
    struct Case {
        const char* name;
        Sandbox sandbox;
    };
    const Case cases[] = {
        {"its program at a path only the sandbox sees", Sandbox::ProgramElsewhere},
        {"a root of its own", Sandbox::OwnRoot},
        {"the machine's files, a /tmp, processes and IPC of its own", Sandbox::OwnTmp},
        {"the machine's files, every namespace of its own", Sandbox::OwnEverything},
    };
    for (const auto& [name, sandbox] : cases) {
        SCOPED_TRACE(name);
        const auto pipe = uniquePipeName("sandboxed");
        Office office(uniquePipeName("sandbox_setup"), {.acceptPipe = false, .sandbox = sandbox});
        auto settings = exportSettingsFor(pipe);
        settings.considerOffice = [&](std::string_view url) { return url == office.profileUrl(); };

        // The office replaces its process once on its first start: between the two there is
        // none for a moment, and the export rightly finds no office then. An export that
        // overlaps the replacement is tried again, so that a new process is one the export
        // started.
        const auto limit = Clock::now() + 90s;
        const auto program = [&] {
            auto programs = office.programs();
            while (programs.empty() && Clock::now() < limit) {
                std::this_thread::sleep_for(50ms);
                programs = office.programs();
            }
            return programs;
        };
        ExportReport report;
        std::vector<pid_t> before;
        std::vector<pid_t> after;
        for (;;) {
            before = program();
            ASSERT_EQ(before.size(), 1u);
            report = exportToActiveSheet(settings, kThreePoints);
            after = office.programs();
            if ((report.outcome != ExportOutcome::NoOffice && after == before) ||
                Clock::now() > limit) {
                break;
            }
            std::this_thread::sleep_for(100ms);
        }
        EXPECT_EQ(report, (ExportReport{ExportOutcome::Sandboxed, "", ""}));
        EXPECT_EQ(after, before) << "an office process was started";
        EXPECT_FALSE(processMentions(pipe)) << "a process was started for the pipe";
        EXPECT_FALSE(present(pipeSocketPath(pipe))) << "the pipe was opened";
        // Nor was the office asked to accept the pipe in its own /tmp, which all its processes
        // share.
        std::string inSandbox;
        while (inSandbox.empty() && Clock::now() < limit) {
            for (const pid_t pid : program()) {
                const auto root = "/proc/" + std::to_string(pid) + "/root";
                inSandbox = present(root + "/tmp") ? root : inSandbox;
            }
        }
        ASSERT_FALSE(inSandbox.empty());
        EXPECT_FALSE(present(inSandbox + pipeSocketPath(pipe))) << "the office was asked";
    }
}

// What the office holds when the export starts.
enum class Setup {
    NoOffice,
    NoDocument,
    WriterDocument,
    Spreadsheet,
    ReadOnlySpreadsheet,
    ProtectedSheet,
    ForeignSocket,   // a listening socket in another user's file at the pipe's path, no office
    ForeignListener, // our file at the pipe's path, but another user's process listens on it
};

// How the office is disturbed right before the export writes the x value of row 3.
enum class Disturbance { None, Kill, Stop, CloseDocument };

struct FailureCase {
    const char* name;
    Setup setup;
    Disturbance disturbance;
    ExportOutcome expected;
};

void PrintTo(const FailureCase& failure, std::ostream* out) {
    *out << failure.name;
}

const FailureCase kFailureCases[] = {
    {"NoOffice", Setup::NoOffice, Disturbance::None, ExportOutcome::NoOffice},
    {"NoDocument", Setup::NoDocument, Disturbance::None, ExportOutcome::NoSpreadsheet},
    {"WriterDocument", Setup::WriterDocument, Disturbance::None, ExportOutcome::NotSpreadsheet},
    {"ReadOnlyDocument", Setup::ReadOnlySpreadsheet, Disturbance::None, ExportOutcome::ReadOnly},
    {"ProtectedSheet", Setup::ProtectedSheet, Disturbance::None, ExportOutcome::SheetProtected},
    {"ForeignSocket", Setup::ForeignSocket, Disturbance::None, ExportOutcome::ForeignPipe},
    {"ForeignListener", Setup::ForeignListener, Disturbance::None, ExportOutcome::ForeignPipe},
    {"KilledDuringWrites", Setup::Spreadsheet, Disturbance::Kill, ExportOutcome::ConnectionLost},
    {"StoppedDuringWrites", Setup::Spreadsheet, Disturbance::Stop, ExportOutcome::NoAnswer},
    {"DocumentClosedDuringWrites", Setup::Spreadsheet, Disturbance::CloseDocument,
     ExportOutcome::ConnectionLost},
};

// Another user's socket at the pipe's path. Either the file is another user's (made here, then
// given to nobody), or the file is ours and nobody listens on it: a process of another user
// that set up the socket and whose file was then handed over, which only the connection's
// peer shows.
class ForeignSocket {
public:
    ForeignSocket(const std::string& pipeName, bool foreignListener)
        : path_(pipeSocketPath(pipeName)) {
        if (!foreignListener) {
            fd_ = listenAt(path_);
            listening_ = fd_ >= 0 && chown(path_.c_str(), kNobody, kNobody) == 0;
            return;
        }
        int toChild[2];
        int toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) {
            return;
        }
        listener_ = fork();
        if (listener_ == 0) {
            // Only plain system calls from here: the test process has other threads.
            char command = 0;
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                _exit(1);
            }
            const int fd = listenAt(path_);
            if (fd < 0 || write(toParent[1], "r", 1) != 1 || read(toChild[0], &command, 1) != 1) {
                _exit(1);
            }
            const std::size_t got = drain(fd);
            [[maybe_unused]] const auto ignored = write(toParent[1], &got, sizeof got);
            _exit(0);
        }
        toChild_ = toChild[1];
        fromChild_ = toParent[0];
        close(toChild[0]);
        close(toParent[1]);
        char ready = 0;
        listening_ = listener_ > 0 && read(fromChild_, &ready, 1) == 1 &&
                     chown(path_.c_str(), getuid(), getgid()) == 0;
    }
    ~ForeignSocket() {
        if (listener_ > 0) {
            kill(listener_, SIGKILL);
            waitpid(listener_, nullptr, 0);
            close(toChild_);
            close(fromChild_);
        }
        close(fd_);
        unlink(path_.c_str());
    }
    ForeignSocket(const ForeignSocket&) = delete;
    ForeignSocket& operator=(const ForeignSocket&) = delete;
    bool listening() const { return listening_; }
    // How many bytes reached the socket: every connection waiting on it, read to its end.
    std::size_t received() const {
        if (listener_ <= 0) {
            return drain(fd_);
        }
        std::size_t got = 0;
        if (write(toChild_, "c", 1) != 1 || read(fromChild_, &got, sizeof got) != sizeof got) {
            return std::size_t(-1);
        }
        return got;
    }

private:
    static constexpr uid_t kNobody = 65534;

    static int listenAt(const std::string& path) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(fd, 4) == 0) {
            return fd;
        }
        close(fd);
        return -1;
    }

    static std::size_t drain(int fd) {
        std::size_t got = 0;
        for (int connection; (connection = accept(fd, nullptr, nullptr)) >= 0;) {
            char buffer[256];
            for (ssize_t n; (n = recv(connection, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
                got += static_cast<std::size_t>(n);
            }
            close(connection);
        }
        return got;
    }

    std::string path_;
    int fd_ = -1;
    pid_t listener_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool listening_ = false;
};

class ExportFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExportFailure, FailsInTimeKeepsEarlierCellsAndALaterExportSucceeds) {
    const FailureCase& failure = GetParam();
    const auto pipe = uniquePipeName(failure.name);
    std::optional<Office> office;
    std::optional<ForeignSocket> foreign;
    const auto profile = std::filesystem::temp_directory_path() / (pipe + ".ods");
    if (failure.setup == Setup::ForeignSocket || failure.setup == Setup::ForeignListener) {
        if (geteuid() != 0) {
            GTEST_SKIP() << "runs only as root: it gives a socket to user nobody or listens as "
                            "nobody";
        }
        foreign.emplace(pipe, failure.setup == Setup::ForeignListener);
        ASSERT_TRUE(foreign->listening());
    } else if (failure.setup != Setup::NoOffice) {
        office.emplace(pipe);
        OfficeClient client(pipe);
        switch (failure.setup) {
        case Setup::WriterDocument:
            client.create("swriter");
            break;
        case Setup::Spreadsheet:
            client.create("scalc");
            break;
        case Setup::ReadOnlySpreadsheet:
            client.createReadOnly(profile);
            break;
        case Setup::ProtectedSheet:
            client.create("scalc");
            Reference<css::util::XProtectable>(client.currentSheet(), css::uno::UNO_QUERY_THROW)
                ->protect(OUString());
            break;
        default:
            break;
        }
    }

    auto settings = exportSettingsFor(pipe);
    // Other offices of this user run on the machine: only the test's own may be asked to
    // accept the pipe, and with no office of its own there is none.
    settings.considerOffice = [&](std::string_view url) {
        return office && url == office->profileUrl();
    };
    std::optional<DocumentCloser> closer;
    if (failure.disturbance == Disturbance::CloseDocument) {
        closer.emplace(pipe);
    }
    // Set on the export's thread, which may still be in the hook if the export gave up on it.
    std::atomic<bool> disturbed = false;
    settings.beforeCellWritten = [&](int row, int column) {
        if (row != 3 || column != 1) {
            return;
        }
        // The export swallows whatever the hook throws, as any failure: report it here.
        try {
            switch (failure.disturbance) {
            case Disturbance::Kill:
                office->signal(SIGKILL);
                break;
            case Disturbance::Stop:
                office->stop();
                break;
            case Disturbance::CloseDocument:
                closer->close();
                break;
            case Disturbance::None:
                return;
            }
            disturbed = true;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "disturbing the office: " << error.what();
        }
    };
    StepRecord record;
    settings.recordStep = record.recorder();
    const auto start = Clock::now();
    const ExportReport report = exportToActiveSheet(settings, kThreePoints);
    const auto elapsed = Clock::now() - start;
    const auto steps = record.lines();
    EXPECT_EQ(report.outcome, failure.expected);
    // A maintainer's record ends with what the user read; a broken link keeps the office's
    // own words for it.
    if (failure.disturbance != Disturbance::Stop) {
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), "ended: " + exportStatusText(report, kThreePoints.size()));
    }
    if (failure.expected == ExportOutcome::ConnectionLost) {
        EXPECT_EQ(std::count_if(steps.begin(), steps.end(),
                                [](const std::string& step) {
                                    return step.starts_with("error: com.sun.star.");
                                }),
                  1)
            << ::testing::PrintToString(steps);
    }
    // Disturbed right before the x value of row 3, the export has written rows 1 and 2 in full.
    EXPECT_EQ(report.rowsWritten, failure.disturbance == Disturbance::None ? 0 : 2)
        << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
        << " ms; the export's steps: " << ::testing::PrintToString(steps);
    // The user gets the window back with the message within five seconds of the click.
    EXPECT_LT(elapsed, 5s);
    EXPECT_EQ(disturbed, failure.disturbance != Disturbance::None);

    if (failure.setup == Setup::NoOffice) {
        EXPECT_FALSE(processMentions(pipe)) << "an office was started";
    }
    if (foreign) {
        EXPECT_EQ(foreign->received(), 0u) << "bytes were sent";
        foreign.reset();
    }
    if (failure.setup == Setup::ReadOnlySpreadsheet || failure.setup == Setup::ProtectedSheet) {
        OfficeClient client(pipe);
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 1, 1), CellContent(Empty{}));
        EXPECT_EQ(OfficeClient::read(client.currentSheet(), 2, 2), CellContent(Empty{}));
    }
    if (failure.disturbance == Disturbance::Stop) {
        office->signal(SIGCONT);
        OfficeClient client(pipe);
        const auto sheet = client.currentSheet();
        expectExported(sheet, std::vector<CapturedPoint>{kThreePoints[0]});
        EXPECT_EQ(OfficeClient::read(sheet, 3, 1), CellContent(kThreePoints[1].x));
        // The x value of row 3 was on its way when the office stopped, and lands once it
        // resumes; nothing after it was sent.
        EXPECT_EQ(OfficeClient::read(sheet, 3, 2), CellContent(Empty{}));
        EXPECT_EQ(OfficeClient::read(sheet, 4, 1), CellContent(Empty{}));
        EXPECT_EQ(OfficeClient::read(sheet, 4, 2), CellContent(Empty{}));
    }

    if (failure.disturbance == Disturbance::Kill) {
        office.reset();
    }
    if (!office) {
        office.emplace(pipe);
    }
    if (failure.disturbance != Disturbance::Stop) {
        OfficeClient(pipe).create("scalc");
    }
    settings.beforeCellWritten = nullptr;
    ASSERT_EQ(exportToActiveSheet(settings, kThreePoints).outcome, ExportOutcome::Written);
    OfficeClient client(pipe);
    expectExported(client.currentSheet(), kThreePoints);
    std::error_code ignored;
    std::filesystem::remove(profile, ignored);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark::testing
