// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// A private headless office for one test, and a small UNO client to arrange its documents and
// read cells back.

#include "actions.h"
#include "export_settings.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace quillmark::testing {

namespace css = com::sun::star;

// A unique pipe name for this process; nothing listens on it until an Office is started.
std::string uniquePipeName(const std::string& tag);

// The connection string the export uses to reach the office on this pipe.
std::string connectionFor(const std::string& pipeName);

// What a test's export takes: the connection to the pipe, the built module, and no office to
// ask, so that the export keeps to the office on the pipe whatever other tests' offices run
// beside it. A test whose export must find its office sets considerOffice to accept only that
// office's profileUrl().
ExportSettings exportSettingsFor(const std::string& pipeName);

// True when some process on this machine mentions the pipe in its command line.
bool processMentions(const std::string& pipeName);

// A cell as read back: empty, a number or a text.
struct Empty {
    bool operator==(const Empty&) const = default;
};
using CellContent = std::variant<Empty, double, std::string>;

// An X server of its own for an office with windows, so that no test draws on another's.
class PrivateDisplay {
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    // ":<number>", for DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t server_ = -1;
    std::string name_;
};

// How the office is shut off from this program, as Flatpak and Snap run LibreOffice, and as
// launchers built on bubblewrap do: under bwrap, always with a /tmp of its own, where its pipes
// are.
enum class Sandbox {
    None,
    ProgramElsewhere, // the machine's files, but the program folder at a path only it sees
    OwnRoot,          // a root of its own that holds the machine's /usr and /etc
    OwnTmp,           // the machine's files and the X sockets, processes and IPC of its own
    OwnEverything,    // as OwnTmp, and every namespace of its own, the network among them
};

// How a test's office starts: by default headless and accepting on its pipe, as an office
// set up for the export; with a display, as the user starts it, with windows and a new
// spreadsheet open, and accepting on its pipe only if asked to.
struct OfficeStart {
    bool acceptPipe = true;
    const PrivateDisplay* display = nullptr;
    Sandbox sandbox = Sandbox::None;
};

// soffice with a profile of its own, accepting on the given pipe; with
// QUILLMARK_TEST_OFFICE_ROOT naming another system root, and no sandbox asked for, the soffice
// at the same path in that root (an office of another version), sharing this machine's /tmp.
// The office and its helper processes share one process group, so that signals reach all of
// them. The office ends with
// this object or with the process that made it, however that ends: then nothing of it stays,
// no process, no socket and no profile.
class Office {
public:
    explicit Office(std::string pipeName, OfficeStart start = {});
    ~Office();
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    const std::string& pipeName() const { return pipe_; }
    // The UserInstallation URL the office runs with.
    std::string profileUrl() const { return "file://" + profile_.string(); }
    // The soffice.bin processes running with this office's profile.
    std::vector<pid_t> programs() const;
    void signal(int signalNumber);
    // SIGSTOP, and waits until every thread of the office has stopped: the signal alone lets
    // a busy machine run a few more requests before the office actually halts.
    void stop();
    // Kills the whole group and waits until it is gone with its sockets and its profile.
    void kill();

private:
    std::string pipe_;
    std::filesystem::path profile_;
    pid_t group_ = -1;
    // This end of the lifeline to the office's guard, and the guard's report.
    int lifeline_ = -1;
    int report_ = -1;
};

// A client of its own on the office's pipe, through a bridge that is closed on destruction.
//
// A process holds one proxy per office object, whichever connection brought it in: while a
// client holds a reference to the desktop or a sheet, an export in this process would reach
// that object through the client's connection instead of its own. So a client must be gone
// before an export starts, and tests arrange and read back through short-lived clients.
class OfficeClient {
public:
    // Which other links the office serves while this client is connected.
    enum class Company {
        None,     // the usual: the client connects and leaves only while no other link is open
        AnExport, // an export in another process, which the client must neither wait for nor
                  // hold up
    };
    // Waits until the office accepts the pipe and answers; fails the test on timeout.
    explicit OfficeClient(const std::string& pipeName, Company company = Company::None);
    ~OfficeClient();
    OfficeClient(const OfficeClient&) = delete;
    OfficeClient& operator=(const OfficeClient&) = delete;

    css::uno::Reference<css::frame::XDesktop2> desktop() const { return desktop_; }
    // The office's own component context, for services that only the office implements.
    css::uno::Reference<css::uno::XComponentContext> context() const { return context_; }
    // A new document from the factory ("scalc" or "swriter"); it becomes the current one.
    css::uno::Reference<css::lang::XComponent> create(const char* factory);
    // A new spreadsheet saved as file and opened again read-only; it becomes the current one.
    css::uno::Reference<css::lang::XComponent> createReadOnly(const std::filesystem::path& file);
    // The number of frames (document windows and the Start Center) the desktop holds.
    int frameCount() const;
    // The active sheet of the current document, which must be a spreadsheet.
    css::uno::Reference<css::sheet::XSpreadsheet> currentSheet() const;
    // The current document's title, as its window's caption begins.
    std::string currentTitle() const;
    // Moves the cell cursor of the current spreadsheet's view to the cell.
    void selectCell(int row, int column) const;
    // True while the current spreadsheet's view has a cell edit open, as its accessibility
    // tree tells: an edited text among the children of a pane.
    bool cellEditOpen() const;

    // Rows and columns counted from 1, as the export counts them.
    static CellContent read(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, int row,
                            int column);
    static void write(const css::uno::Reference<css::sheet::XSpreadsheet>& sheet, int row,
                      int column, const CellContent& content);

private:
    bool alone_ = true;
    pid_t office_ = 0;
    css::uno::Reference<css::lang::XComponent> bridge_;
    css::uno::Reference<css::uno::XComponentContext> context_;
    css::uno::Reference<css::frame::XDesktop2> desktop_;
};

// Closes the office's current document from a process of its own, as the user closes it in
// the office, while an export may be running in this one: a client here would share the
// export's proxies (see OfficeClient). The process starts, connects and takes hold of the
// document when this object is made, before the export, so that closing costs the export
// only the one call: starting a process and its UNO runtime on a busy machine can take longer
// than the export's whole time limit. Only for test programs whose main hands
// kCloseDocumentOption to closeCurrentDocumentHere.
class DocumentCloser {
public:
    // Waits until the process holds the current document; throws std::runtime_error when it
    // could not.
    explicit DocumentCloser(const std::string& pipeName);
    // Ends the process; the document stays open unless close() was called.
    ~DocumentCloser();
    DocumentCloser(const DocumentCloser&) = delete;
    DocumentCloser& operator=(const DocumentCloser&) = delete;
    // Closes the document; throws std::runtime_error when it could not.
    void close();

private:
    void end();
    pid_t child_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
};
inline constexpr std::string_view kCloseDocumentOption = "--close-current-document";
// The other process's part: takes hold of the current document and says so with a byte on
// standard output, closes it when a byte arrives on standard input, and reports with another
// byte; returns the exit status.
int closeCurrentDocumentHere(const std::string& pipeName);

// The soffice.bin processes running with the profile, by its UserInstallation URL.
std::vector<pid_t> programsWithProfile(const std::string& profileUrl);

// Starts an office on the pipe, writes its profile URL and a line feed to standard output
// once the office answers, and waits to be killed. Only for test programs whose main hands
// kHoldOfficeOption to holdOfficeHere.
inline constexpr std::string_view kHoldOfficeOption = "--hold-office";
int holdOfficeHere(const std::string& pipeName);

// A full store of points, all different, none a round number.
std::vector<CapturedPoint> aHundredPoints();

// Exports the points into the office on the pipe and, right before the write of the cell at row
// and column goes out, writes a byte to standard output and waits to be killed, as a program killed
// in the middle of an export. Only for test programs whose main hands kExportUntilKilledOption to
// exportUntilKilledHere.
inline constexpr std::string_view kExportUntilKilledOption = "--export-until-killed";
int exportUntilKilledHere(const std::string& pipeName, const std::vector<CapturedPoint>& points,
                          int row, int column);

// The test process's own UNO context.
css::uno::Reference<css::uno::XComponentContext> clientContext();

} // namespace quillmark::testing
