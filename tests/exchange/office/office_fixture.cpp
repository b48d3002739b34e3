// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "office_fixture.h"

#include "module/accessible_children.h"
#include "process_listing.h"
#include "spreadsheet_export.h"
#include "unix_socket.h"

#include <com/sun/star/accessibility/AccessibleRole.hpp>
#include <com/sun/star/accessibility/XAccessible.hpp>
#include <com/sun/star/accessibility/XAccessibleContext.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmark::testing {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using namespace std::chrono_literals;
using rtl::OString;
using rtl::OUString;

namespace {

// Several offices may be starting at once on a small machine.
constexpr auto kOfficeStartLimit = 90s;

OUString fromUtf8(const std::string& text) {
    return OStringToOUString(OString(text.c_str()), RTL_TEXTENCODING_UTF8);
}

std::string toUtf8(const OUString& text) {
    const OString bytes = OUStringToOString(text, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

} // namespace

Reference<css::uno::XComponentContext> clientContext() {
    static const Reference<css::uno::XComponentContext> context = [] {
        rtl::Bootstrap::set(
            OUString::createFromAscii("URE_MORE_TYPES"),
            OUString::createFromAscii("<file://" QUILLMARK_OFFICE_PROGRAM "/types>*"));
        return cppu::defaultBootstrap_InitialComponentContext(
            OUString::createFromAscii("file://" QUILLMARK_OFFICE_PROGRAM "/unorc"));
    }();
    return context;
}

std::string uniquePipeName(const std::string& tag) {
    static std::atomic<int> counter{0};
    return "qmtest_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::string connectionFor(const std::string& pipeName) {
    return "pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext";
}

ExportSettings exportSettingsFor(const std::string& pipeName) {
    ExportSettings settings;
    settings.connection = connectionFor(pipeName);
    settings.officeModule = QUILLMARK_OFFICE_MODULE;
    settings.considerOffice = [](std::string_view) { return false; };
    return settings;
}

bool processMentions(const std::string& pipeName) {
    const std::string needle = "name=" + pipeName + ";";
    bool found = false;
    forEachId("/proc", [&](const std::filesystem::path& process) {
        const std::string commandLine = readProcessFile(process / "cmdline");
        found = found || commandLine.find(needle) != std::string::npos;
    });
    return found;
}

namespace {

// Starts Xvfb on the given display; returns the server's id once it takes clients there, or
// -1 when the display is taken or the server gives up.
pid_t startXServer(int display) {
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("cannot create a pipe for the X server");
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start the X server");
    }
    if (child == 0) {
        setpgid(0, 0);
        // The server ends with the test, however the test ends; the display is made on the
        // test's main thread, whose end is the process's.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        const std::string name = ":" + std::to_string(display);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp",
               "-noreset", "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    std::string number;
    char c = 0;
    while (read(ready[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(ready[0]);
    if (number != std::to_string(display)) {
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

} // namespace

PrivateDisplay::PrivateDisplay() {
    // A display number of the test's own choosing: servers that each look for the first free
    // display themselves (-displayfd alone) have been seen to race for the same one when the
    // suite starts several at once, and the loser's office then finds no display.
    std::string number;
    for (int attempt = 0; attempt < 50 && server_ < 0; ++attempt) {
        const int display = 300 + static_cast<int>((getpid() * 13 + attempt * 7) % 600);
        server_ = startXServer(display);
        number = std::to_string(display);
    }
    if (server_ < 0) {
        throw std::runtime_error("the X server did not start");
    }
    name_ = ":" + number;
    // The server names its display once it listens; a client getting through shows it is
    // really there. Without -noreset the server would reset each time its last client goes
    // (this probe, or the office's first process, which replaces itself on a new profile),
    // and a client arriving during the reset finds no display.
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        const bool reached =
            probe >= 0 &&
            connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (probe >= 0) {
            close(probe);
        }
        if (reached) {
            break;
        }
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(server_, SIGKILL);
            waitpid(server_, nullptr, 0);
            throw std::runtime_error("the X server does not take clients");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PrivateDisplay::~PrivateDisplay() {
    ::kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
}

namespace {

// Where the test offices keep their profiles and their guards the records of their sockets:
// the folder the suite names, so that the check after it finds them, or else the temporary
// folder.
std::filesystem::path officeRoot() {
    const char* root = std::getenv("QUILLMARK_TEST_OFFICES");
    std::filesystem::path path =
        root != nullptr && *root != '\0' ? root : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(path);
    return path;
}

// A descriptor above the ones the guard is handed, so that moving it there cannot clobber
// another, and closed in every program this process starts.
int above(int fd) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

// The environment of this process with the given variables replaced: the test process has
// threads and must not change its own.
std::vector<std::string> environmentWith(const std::vector<std::string>& replaced) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const bool kept = std::none_of(replaced.begin(), replaced.end(), [&](const auto& with) {
            return variable.starts_with(with.substr(0, with.find('=') + 1));
        });
        if (kept) {
            variables.emplace_back(variable);
        }
    }
    variables.insert(variables.end(), replaced.begin(), replaced.end());
    return variables;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Office::Office(std::string pipeName, OfficeStart start) : pipe_(std::move(pipeName)) {
    const auto root = officeRoot();
    std::string pattern = root / "qmtest-profile-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a profile directory");
    }
    profile_ = pattern;
    const std::string record = profile_.string() + ".sockets";
    const std::string profileArg = "-env:UserInstallation=file://" + profile_.string();
    const std::string acceptArg = "--accept=pipe,name=" + pipe_ + ";urp;";
    const std::string temporary = (profile_ / "tmp").string();
    std::filesystem::create_directory(temporary);

    std::vector<std::string> arguments{QUILLMARK_OFFICE_GUARD, profile_.string(), record};
    // The office the build was configured with, whose program folder lies in its install folder.
    const std::filesystem::path program = QUILLMARK_OFFICE_PROGRAM;
    const std::filesystem::path hidden = "/tmp/sandboxed-office";
    if (start.sandbox == Sandbox::ProgramElsewhere) {
        // The program folder is mounted on the sandbox's own /tmp: a mount point on the
        // machine's root would be made on the machine's files.
        arguments.insert(arguments.end(), {"bwrap", "--ro-bind", "/", "/", "--tmpfs", "/tmp",
                                           "--bind", program.parent_path(), hidden});
    } else if (start.sandbox == Sandbox::OwnRoot) {
        arguments.insert(arguments.end(),
                         {"bwrap",   "--ro-bind",     "/usr",    "/usr",  "--ro-bind", "/etc",
                          "/etc",    "--symlink",     "usr/lib", "/lib",  "--symlink", "usr/lib64",
                          "/lib64",  "--symlink",     "usr/bin", "/bin",  "--symlink", "usr/sbin",
                          "/sbin",   "--unshare-pid", "--proc",  "/proc", "--dev",     "/dev",
                          "--tmpfs", "/tmp"});
        // An office installed outside /usr as well.
        arguments.insert(arguments.end(),
                         {"--ro-bind", program.parent_path(), program.parent_path()});
    } else if (start.sandbox == Sandbox::OwnTmp || start.sandbox == Sandbox::OwnEverything) {
        arguments.insert(arguments.end(), {"bwrap", "--dev-bind", "/", "/", "--tmpfs", "/tmp",
                                           "--bind-try", "/tmp/.X11-unix", "/tmp/.X11-unix",
                                           "--proc", "/proc", "--unshare-pid", "--unshare-ipc"});
        if (start.sandbox == Sandbox::OwnEverything) {
            arguments.push_back("--unshare-all");
        }
    }
    if (const char* other = std::getenv("QUILLMARK_TEST_OFFICE_ROOT");
        other != nullptr && *other != '\0' && start.sandbox == Sandbox::None) {
        // The office of another system's root (a newer LibreOffice than the one this build
        // was made with, at the same place there), in a mount namespace of its own: the
        // machine's /tmp, where its pipes and the test's display are, and the profile folder
        // at its own path.
        arguments.insert(arguments.end(), {"unshare", "-m", "/bin/sh", "-c",
                                           "root=$1 profiles=$2; shift 2; "
                                           "mount --bind \"$root\" \"$root\" && "
                                           "mount -t proc proc \"$root/proc\" && "
                                           "mount --rbind /dev \"$root/dev\" && "
                                           "mount --bind /tmp \"$root/tmp\" && "
                                           "mkdir -p \"$root$profiles\" && "
                                           "mount --bind \"$profiles\" \"$root$profiles\" && "
                                           "exec chroot \"$root\" \"$@\"",
                                           "sh", other, root.string()});
    }
    if (start.sandbox != Sandbox::None) {
        // Only the profile is the sandbox's to write, and it serves as its home too.
        arguments.insert(arguments.end(), {"--bind", profile_.string(), profile_.string(),
                                           "--setenv", "HOME", profile_.string(), "--"});
    }
    arguments.push_back(start.sandbox == Sandbox::ProgramElsewhere
                            ? hidden / program.filename() / "soffice"
                            : program / "soffice");
    if (start.acceptPipe && start.display != nullptr) {
        arguments.insert(arguments.end(),
                         {"--calc", "--norestore", "--nologo", profileArg, acceptArg});
    } else if (start.acceptPipe) {
        arguments.insert(arguments.end(),
                         {"--headless", "--norestore", "--nologo", profileArg, acceptArg});
    } else if (start.display != nullptr) {
        arguments.insert(arguments.end(), {"--calc", "--norestore", "--nologo", profileArg});
    } else {
        arguments.insert(arguments.end(), {"--headless", "--norestore", "--nologo", profileArg});
    }
    // The office's own temporary files go into the profile, which is removed at the end.
    std::vector<std::string> replaced{"TMPDIR=" + temporary};
    if (start.display != nullptr) {
        replaced.push_back("DISPLAY=" + start.display->name());
    }
    auto environment = environmentWith(replaced);

    // The office runs under a guard of its own, which ends it once the lifeline breaks: when
    // this object lets go of it, or when this process ends, however it ends. A signal sent to
    // the office's launcher on the death of its parent would not do: it follows the thread
    // that started the launcher, not the process, and does not reach the soffice.bin that the
    // launcher starts in turn.
    int lifeline[2];
    int report[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the office's lifeline");
    }
    lifeline_ = above(lifeline[1]);
    report_ = above(report[0]);
    const int lifelineEnd = above(lifeline[0]);
    const int reportEnd = above(report[1]);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, lifelineEnd, 3);
    posix_spawn_file_actions_adddup2(&files, reportEnd, 4);
    pid_t guard = -1;
    const int failed = posix_spawn(&guard, QUILLMARK_OFFICE_GUARD, &files, nullptr,
                                   pointersTo(arguments).data(), pointersTo(environment).data());
    posix_spawn_file_actions_destroy(&files);
    close(lifelineEnd);
    close(reportEnd);
    if (failed != 0) {
        close(lifeline_);
        close(report_);
        throw std::runtime_error("cannot start the office's guard");
    }
    // The guard's first process only leaves the process tree; the guard goes on in its child.
    while (waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::string group;
    char c = 0;
    while (read(report_, &c, 1) == 1 && c != '\n') {
        group += c;
    }
    if (group.empty()) {
        close(lifeline_);
        close(report_);
        throw std::runtime_error("the office's guard did not start the office");
    }
    group_ = static_cast<pid_t>(std::stol(group));
}

std::vector<pid_t> programsWithProfile(const std::string& profileUrl) {
    const std::string profile = "-env:UserInstallation=" + profileUrl;
    std::vector<pid_t> found;
    forEachId("/proc", [&](const std::filesystem::path& process) {
        std::error_code error;
        const auto program = std::filesystem::read_symlink(process / "exe", error);
        const std::string commandLine = readProcessFile(process / "cmdline");
        std::string argument;
        std::istringstream arguments(commandLine);
        bool mentions = false;
        while (std::getline(arguments, argument, '\0')) {
            mentions = mentions || argument == profile;
        }
        if (!error && program.filename() == "soffice.bin" && mentions) {
            found.push_back(static_cast<pid_t>(std::stol(process.filename().string())));
        }
    });
    return found;
}

std::vector<pid_t> Office::programs() const {
    return programsWithProfile(profileUrl());
}

Office::~Office() {
    kill();
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
}

void Office::signal(int signalNumber) {
    if (group_ > 0) {
        ::kill(-group_, signalNumber);
    }
}

namespace {

// True when no thread of any process in the group can run.
bool groupStopped(pid_t group) {
    bool stopped = true;
    forEachId("/proc", [&](const std::filesystem::path& process) {
        if (!inGroup(process, group)) {
            return;
        }
        forEachId(process / "task", [&](const std::filesystem::path& task) {
            const std::string taskFields = statFields(task / "stat");
            // Zombies and dead threads run no more requests either.
            if (!taskFields.empty() &&
                std::string_view("TtZX").find(taskFields[0]) == std::string_view::npos) {
                stopped = false;
            }
        });
    });
    return stopped;
}

} // namespace

void Office::stop() {
    signal(SIGSTOP);
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!groupStopped(group_) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
}

void Office::kill() {
    if (lifeline_ < 0) {
        return;
    }
    // The guard kills the office's whole group, waits for every process of it, removes the
    // office's sockets and its profile, and closes the report as it ends.
    close(lifeline_);
    lifeline_ = -1;
    for (;;) {
        char ignored = 0;
        const ssize_t got = read(report_, &ignored, 1);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    close(report_);
    report_ = -1;
    group_ = -1;
}

namespace {

// The office that listens on the pipe's socket, or 0 while none does.
pid_t officeOn(const std::string& pipeName) {
    const std::filesystem::path socketPath = pipeSocketPath(pipeName);
    std::set<std::string> inodes;
    for (const NamedSocket& socket : namedSockets()) {
        if (socket.listening && socket.path == socketPath) {
            inodes.insert(socket.inode);
        }
    }
    pid_t listener = 0;
    forEachId("/proc", [&](const std::filesystem::path& process) {
        std::error_code error;
        if (listener != 0 ||
            std::filesystem::read_symlink(process / "exe", error).filename() != "soffice.bin") {
            return;
        }
        const auto held = socketInodes(process);
        if (std::any_of(held.begin(), held.end(),
                        [&](const std::string& inode) { return inodes.contains(inode); })) {
            listener = static_cast<pid_t>(std::stol(process.filename().string()));
        }
    });
    return listener;
}

// Waits until the office has torn down every link it served: each keeps a reader thread
// until then. LibreOffice 7.4 may corrupt its heap when it sets up a new link while it still
// tears down the last one, so a test connects only to an office that has none left.
void waitForNoLinks(pid_t office) {
    const auto openLinks = [&] {
        int links = 0;
        forEachId("/proc/" + std::to_string(office) + "/task",
                  [&](const std::filesystem::path& task) {
                      links += readProcessFile(task / "comm") == "binaryurpReader\n";
                  });
        return links;
    };
    const auto limit = std::chrono::steady_clock::now() + 10s;
    for (int links = openLinks(); links > 0; links = openLinks()) {
        if (std::chrono::steady_clock::now() >= limit) {
            // Not a failure of itself, but what a slow test spent its time on.
            std::fprintf(stderr, "[  NOTE    ] the office still served %d links after 10 s\n",
                         links);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
}

} // namespace

OfficeClient::OfficeClient(const std::string& pipeName, Company company)
    : alone_(company == Company::None) {
    if (const pid_t office = officeOn(pipeName); office > 0 && alone_) {
        waitForNoLinks(office);
    }
    const auto context = clientContext();
    const auto limit = std::chrono::steady_clock::now() + kOfficeStartLimit;
    for (;;) {
        try {
            const auto connection = css::connection::Connector::create(context)->connect(
                fromUtf8("pipe,name=" + pipeName));
            const auto bridge = css::bridge::BridgeFactory::create(context)->createBridge(
                OUString(), OUString::createFromAscii("urp"), connection, nullptr);
            bridge_.set(bridge, UNO_QUERY_THROW);
            const Reference<css::uno::XComponentContext> remote(
                bridge->getInstance(OUString::createFromAscii("StarOffice.ComponentContext")),
                UNO_QUERY_THROW);
            context_ = remote;
            desktop_ = css::frame::Desktop::create(remote);
            office_ = officeOn(pipeName);
            return;
        } catch (const css::connection::NoConnectException&) {
        }
        if (std::chrono::steady_clock::now() > limit) {
            throw std::runtime_error("the office did not accept the pipe " + pipeName);
        }
        std::this_thread::sleep_for(100ms);
    }
}

OfficeClient::~OfficeClient() {
    desktop_.clear();
    context_.clear();
    try {
        if (bridge_.is()) {
            bridge_->dispose();
        }
    } catch (...) {
    }
    // What the test does next, an export above all, must not meet the office tearing down
    // this link.
    if (office_ > 0 && alone_) {
        waitForNoLinks(office_);
    }
}

Reference<css::lang::XComponent> OfficeClient::create(const char* factory) {
    const std::string url = std::string("private:factory/") + factory;
    const Reference<css::lang::XComponent> document(
        desktop_->loadComponentFromURL(fromUtf8(url), OUString::createFromAscii("_blank"), 0, {}),
        css::uno::UNO_SET_THROW);
    // The new document's frame is activated a little later; until then the desktop still
    // names the previous component, or none, as the current one.
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (desktop_->getCurrentComponent() != document) {
        if (std::chrono::steady_clock::now() > limit) {
            throw std::runtime_error("the new document did not become the current one");
        }
        std::this_thread::sleep_for(10ms);
    }
    return document;
}

Reference<css::lang::XComponent> OfficeClient::createReadOnly(const std::filesystem::path& file) {
    const auto written = create("scalc");
    const OUString url = fromUtf8("file://" + file.string());
    Reference<css::frame::XStorable>(written, UNO_QUERY_THROW)->storeToURL(url, {});
    Reference<css::util::XCloseable>(written, UNO_QUERY_THROW)->close(true);
    css::uno::Sequence<css::beans::PropertyValue> readOnly(1);
    readOnly.getArray()[0].Name = OUString::createFromAscii("ReadOnly");
    readOnly.getArray()[0].Value <<= true;
    const Reference<css::lang::XComponent> document(
        desktop_->loadComponentFromURL(url, OUString::createFromAscii("_blank"), 0, readOnly),
        css::uno::UNO_SET_THROW);
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (desktop_->getCurrentComponent() != document) {
        if (std::chrono::steady_clock::now() > limit) {
            throw std::runtime_error("the read-only document did not become the current one");
        }
        std::this_thread::sleep_for(10ms);
    }
    return document;
}

int OfficeClient::frameCount() const {
    return desktop_->getFrames()->getCount();
}

Reference<css::sheet::XSpreadsheet> OfficeClient::currentSheet() const {
    const Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY_THROW);
    const Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(),
                                                       UNO_QUERY_THROW);
    return Reference<css::sheet::XSpreadsheet>(view->getActiveSheet(), css::uno::UNO_SET_THROW);
}

std::string OfficeClient::currentTitle() const {
    return toUtf8(Reference<css::frame::XTitle>(desktop_->getCurrentComponent(), UNO_QUERY_THROW)
                      ->getTitle());
}

void OfficeClient::selectCell(int row, int column) const {
    const Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY_THROW);
    const Reference<css::view::XSelectionSupplier> view(model->getCurrentController(),
                                                        UNO_QUERY_THROW);
    view->select(css::uno::Any(currentSheet()->getCellByPosition(column - 1, row - 1)));
}

bool OfficeClient::cellEditOpen() const {
    namespace a11y = css::accessibility;
    const Reference<css::frame::XModel> model(desktop_->getCurrentComponent(), UNO_QUERY_THROW);
    const Reference<a11y::XAccessible> window(
        model->getCurrentController()->getFrame()->getComponentWindow(), UNO_QUERY_THROW);
    // The child count's form differs between office versions.
    const AccessibleChildren children(context_);
    std::vector<Reference<a11y::XAccessibleContext>> level{window->getAccessibleContext()};
    for (int depth = 0; depth < 5 && !level.empty(); ++depth) {
        std::vector<Reference<a11y::XAccessibleContext>> next;
        for (const auto& node : level) {
            const std::int64_t count = children.count(node);
            for (std::int64_t k = 0; k < count && count <= 64; ++k) {
                const auto found = children.child(node, k);
                if (!found.is()) {
                    continue;
                }
                const auto child = found->getAccessibleContext();
                if (node->getAccessibleRole() == a11y::AccessibleRole::DOCUMENT_SPREADSHEET &&
                    child->getAccessibleRole() == a11y::AccessibleRole::TEXT_FRAME) {
                    return true;
                }
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    return false;
}

CellContent OfficeClient::read(const Reference<css::sheet::XSpreadsheet>& sheet, int row,
                               int column) {
    const auto cell = sheet->getCellByPosition(column - 1, row - 1);
    switch (cell->getType()) {
    case css::table::CellContentType_EMPTY:
        return Empty{};
    case css::table::CellContentType_VALUE:
        return cell->getValue();
    case css::table::CellContentType_TEXT:
        return toUtf8(Reference<css::text::XText>(cell, UNO_QUERY_THROW)->getString());
    default:
        throw std::runtime_error("unexpected formula cell");
    }
}

void OfficeClient::write(const Reference<css::sheet::XSpreadsheet>& sheet, int row, int column,
                         const CellContent& content) {
    const auto cell = sheet->getCellByPosition(column - 1, row - 1);
    if (const auto* number = std::get_if<double>(&content)) {
        cell->setValue(*number);
    } else if (const auto* text = std::get_if<std::string>(&content)) {
        Reference<css::text::XText>(cell, UNO_QUERY_THROW)->setString(fromUtf8(*text));
    } else {
        cell->setFormula(OUString());
    }
}

DocumentCloser::DocumentCloser(const std::string& pipeName) {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the pipes to the process that closes");
    }
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, fromChild[1], STDOUT_FILENO);
    const std::string option(kCloseDocumentOption);
    char* const arguments[] = {const_cast<char*>("office-client"),
                               const_cast<char*>(option.c_str()),
                               const_cast<char*>(pipeName.c_str()), nullptr};
    if (posix_spawn(&child_, "/proc/self/exe", &files, nullptr, arguments, environ) != 0) {
        child_ = -1;
    }
    posix_spawn_file_actions_destroy(&files);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    char ready = 0;
    if (child_ < 0 || read(fromChild_, &ready, 1) != 1 || ready != 'r') {
        end();
        throw std::runtime_error("the process that closes did not take hold of the document");
    }
}

DocumentCloser::~DocumentCloser() {
    end();
}

void DocumentCloser::end() {
    // End of file on its input ends the process, the document untouched if still open.
    ::close(toChild_);
    ::close(fromChild_);
    if (child_ > 0) {
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void DocumentCloser::close() {
    char result = 0;
    if (write(toChild_, "c", 1) != 1 || read(fromChild_, &result, 1) != 1 || result != '0') {
        throw std::runtime_error("the current document was not closed");
    }
}

int closeCurrentDocumentHere(const std::string& pipeName) {
    try {
        // Made before the export: it waits for no link of the export's.
        const OfficeClient client(pipeName, OfficeClient::Company::AnExport);
        const Reference<css::util::XCloseable> document(client.desktop()->getCurrentComponent(),
                                                        UNO_QUERY_THROW);
        char command = 0;
        if (write(STDOUT_FILENO, "r", 1) != 1 || read(STDIN_FILENO, &command, 1) != 1) {
            return 0;
        }
        try {
            document->close(true);
        } catch (...) {
            [[maybe_unused]] const auto ignored = write(STDOUT_FILENO, "1", 1);
            throw;
        }
        return write(STDOUT_FILENO, "0", 1) == 1 ? 0 : 1;
    } catch (const css::uno::Exception& error) {
        std::fprintf(stderr, "closing the document: %s\n", toUtf8(error.Message).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "closing the document: %s\n", error.what());
    }
    return 1;
}

int holdOfficeHere(const std::string& pipeName) {
    try {
        const Office office(pipeName);
        { const OfficeClient answering(pipeName); }
        const std::string line = office.profileUrl() + "\n";
        if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
        for (;;) {
            pause();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "holding an office: %s\n", error.what());
    }
    return 1;
}

std::vector<CapturedPoint> aHundredPoints() {
    std::vector<CapturedPoint> points;
    for (int k = 1; k <= 100; ++k) {
        points.push_back({k / 3.0, -1.0 / k});
    }
    return points;
}

int exportUntilKilledHere(const std::string& pipeName, const std::vector<CapturedPoint>& points,
                          int row, int column) {
    auto settings = exportSettingsFor(pipeName);
    settings.timeLimit = std::chrono::minutes(10);
    settings.beforeCellWritten = [row, column](int next, int in) {
        if (next == row && in == column && write(STDOUT_FILENO, "w", 1) == 1) {
            for (;;) {
                pause();
            }
        }
    };
    // The process is killed inside the export; coming back at all is the failure.
    [[maybe_unused]] const auto report = exportToActiveSheet(settings, points);
    return 1;
}

} // namespace quillmark::testing
