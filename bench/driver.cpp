// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

// Drives a program under X as the user would, through the XTest extension, and measures it
// from outside: the time from its start to its mapped window, the CPU it spends on pointer
// moves, and the time from Return in the open dialog to the picture's pixels on the screen,
// with the longest time its window leaves a ping unanswered and its peak resident memory.
//
//   driver start  RUNS PROGRAM...                 median and best ms, start to mapped window
//   driver moves  PICTURE|- PROGRAM...            CPU microseconds per move (- : no set-up)
//   driver load   PICTURE PROGRAM...              ms to first pixels, longest stall, RSS
//                                                 before, peak and held, ms to the whole
//                                                 picture
//   driver idle   PICTURE PROGRAM...              CPU ms per second, idle after the load
//   driver lag    PICTURE SCALE PROGRAM...        ms from the last move to both crosshair
//                                                 lines on the screen: median, the longest,
//                                                 and the trials over one refresh of 60 Hz
//   driver peer   PICTURE PROGRAM...              ms from the start of a program given the
//                                                 picture as its last argument to its
//                                                 picture shown, and its peak RSS
//
// PROGRAM is either the program itself or a floor program; with a PICTURE the driver loads
// it through the open dialog and starts capture first, with the window's own access keys.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "driver: %s\n", why.c_str());
    std::exit(2);
}

struct Program {
    pid_t pid = -1;
    Window window = 0;
    int originX = 0; // the window's client area on the root window
    int originY = 0;
    double scale = 1; // device pixels to the logical one, as the program was started with
};

class X {
public:
    X() {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            fail("cannot open the display");
        }
        root_ = DefaultRootWindow(display_);
        // Structure notify too: the toolkit answers a ping to the root window with that mask.
        XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask);
        ping_ = XInternAtom(display_, "_NET_WM_PING", False);
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        XSync(display_, False);
    }
    ~X() { XCloseDisplay(display_); }

    Display* display() const { return display_; }

    // Waits for the next top-level window to be mapped; 0 after the time is up.
    Window waitMapped(double timeoutMs) {
        const auto start = Clock::now();
        while (msSince(start) < timeoutMs) {
            XEvent event;
            if (!nextEvent(event, timeoutMs - msSince(start))) {
                break;
            }
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                return event.xmap.window;
            }
        }
        return 0;
    }

    // Whether the window is unmapped or destroyed within the time.
    bool waitUnmapped(Window window, double timeoutMs) {
        const auto start = Clock::now();
        while (msSince(start) < timeoutMs) {
            XEvent event;
            if (!nextEvent(event, timeoutMs - msSince(start))) {
                break;
            }
            if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == window)) {
                return true;
            }
        }
        return false;
    }

    // As a window manager would: the toolkit takes a window for active only once it has the
    // input focus explicitly.
    void focus(Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XFlush(display_);
    }

    void origin(Program& program) {
        Window child;
        XTranslateCoordinates(display_, program.window, root_, 0, 0, &program.originX,
                              &program.originY, &child);
    }

    void key(KeySym symbol, bool withAlt = false) {
        const KeyCode alt = XKeysymToKeycode(display_, XK_Alt_L);
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        if (withAlt) {
            XTestFakeKeyEvent(display_, alt, True, CurrentTime);
        }
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (withAlt) {
            XTestFakeKeyEvent(display_, alt, False, CurrentTime);
        }
        XFlush(display_);
    }

    // Lower-case letters, digits, '/', '.', '-' and '_' only.
    void type(const std::string& text) {
        for (char c : text) {
            KeySym symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
            if (c == '/')
                symbol = XK_slash;
            if (c == '.')
                symbol = XK_period;
            if (c == '-')
                symbol = XK_minus;
            if (c == '_')
                symbol = XK_underscore;
            const bool shift = c == '_';
            const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
            if (shift)
                XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
            key(symbol);
            if (shift)
                XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
            XFlush(display_);
            sleepMs(4);
        }
    }

    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XFlush(display_);
    }

    void click(int x, int y) {
        moveTo(x, y);
        sleepMs(30);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
        sleepMs(60);
    }

    unsigned long pixel(Window window, int x, int y) {
        XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return value;
    }

    // The pixels of a rectangle of the window, row by row.
    std::vector<unsigned long> pixels(Window window, int x, int y, int width, int height) {
        std::vector<unsigned long> values;
        XImage* image = XGetImage(display_, window, x, y, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            return values;
        }
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                values.push_back(XGetPixel(image, column, row) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return values;
    }

    // Sends the window manager's ping that the toolkit answers from its event loop; returns
    // the ms until the answer, or the time given when none came.
    double ping(Window window, double timeoutMs) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols_;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping_);
        event.xclient.data.l[1] = static_cast<long>(++pingStamp_);
        event.xclient.data.l[2] = static_cast<long>(window);
        const auto start = Clock::now();
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
        while (msSince(start) < timeoutMs) {
            XEvent answer;
            if (!nextEvent(answer, timeoutMs - msSince(start))) {
                break;
            }
            if (answer.type == ClientMessage && answer.xclient.window == root_ &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping_ &&
                answer.xclient.data.l[1] == static_cast<long>(pingStamp_)) {
                return msSince(start);
            }
        }
        return timeoutMs;
    }

    void drain() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

private:
    bool nextEvent(XEvent& event, double timeoutMs) {
        if (XPending(display_) == 0) {
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            if (poll(&fd, 1, std::max(1, static_cast<int>(timeoutMs))) <= 0) {
                return false;
            }
        }
        XNextEvent(display_, &event);
        return true;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom ping_ = 0;
    Atom protocols_ = 0;
    unsigned long pingStamp_ = 0;
};

pid_t launch(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    return pid;
}

void finish(Program& program) {
    if (program.pid > 0) {
        kill(program.pid, SIGTERM);
        waitpid(program.pid, nullptr, 0);
        program.pid = -1;
    }
}

Program start(X& x, char** argv) {
    Program program;
    x.drain();
    program.pid = launch(argv);
    program.window = x.waitMapped(10000);
    if (program.window == 0) {
        finish(program);
        fail(std::string("no window from ") + argv[0]);
    }
    sleepMs(400); // the first paint and the toolkit's start-up work
    x.origin(program);
    x.focus(program.window);
    sleepMs(100);
    return program;
}

// utime + stime of every thread of the process, in microseconds.
double cpuMicroseconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    std::istringstream fields(all.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stod(field);
        if (i == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Until the process has used no CPU for half a second, or ten seconds have passed.
void waitIdle(pid_t pid) {
    const auto start = Clock::now();
    double last = cpuMicroseconds(pid);
    int quiet = 0;
    while (quiet < 5 && msSince(start) < 10000) {
        sleepMs(100);
        const double now = cpuMicroseconds(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

long statusKb(pid_t pid, const char* field) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field) + 1);
        }
    }
    return 0;
}

// The time on the CPU of each thread of the process, in nanoseconds.
std::map<int, long long> threadRuntimes(pid_t pid) {
    std::map<int, long long> runtimes;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return runtimes;
    }
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (stat >> ns) {
            runtimes[std::atoi(entry->d_name)] = ns;
        }
    }
    closedir(dir);
    return runtimes;
}

// The start of the first 30 ms in which the process used less than a tenth of one CPU: the
// end of a load that goes on behind the window's first pixels, seen from outside. Later
// work of the window (the open dialog's look at its folder) does not count.
Clock::time_point firstQuiet(pid_t pid, double timeoutMs) {
    constexpr int kPolls = 10; // 3 ms apart
    constexpr long long kMostNs = 3000000;
    const auto start = Clock::now();
    std::vector<std::pair<Clock::time_point, long long>> window; // when, ns run since before
    std::map<int, long long> before = threadRuntimes(pid);
    while (msSince(start) < timeoutMs) {
        const auto polled = Clock::now();
        sleepMs(3);
        const std::map<int, long long> now = threadRuntimes(pid);
        long long ran = 0;
        for (const auto& [thread, ns] : now) {
            const auto was = before.find(thread);
            ran += was == before.end() ? 0 : ns - was->second;
        }
        before = now;
        window.emplace_back(polled, ran);
        if (window.size() > kPolls) {
            window.erase(window.begin());
        }
        long long total = 0;
        for (const auto& poll : window) {
            total += poll.second;
        }
        if (window.size() == kPolls && total < kMostNs) {
            return window.front().first;
        }
    }
    return Clock::now();
}

// Until the process has used no CPU worth naming for quietMs: the start of a program that
// takes its picture on the command line and shows it, seen from outside.
Clock::time_point lastBusy(pid_t pid, double quietMs, double timeoutMs) {
    const auto start = Clock::now();
    Clock::time_point busy = start;
    std::map<int, long long> before = threadRuntimes(pid);
    while (msSince(busy) < quietMs && msSince(start) < timeoutMs) {
        sleepMs(3);
        const std::map<int, long long> now = threadRuntimes(pid);
        long long ran = 0;
        for (const auto& [thread, ns] : now) {
            const auto was = before.find(thread);
            ran += ns - (was == before.end() ? 0 : was->second);
        }
        if (ran > 500000) {
            busy = Clock::now();
        }
        before = now;
    }
    return busy;
}

// Where the picture lies in the window: the picture area's top-left corner
// is at (280, 8) of the client area.
constexpr int kPictureLeft = 280;
constexpr int kPictureTop = 8;

struct Loaded {
    double ms = 0;
    double longestStallMs = 0;
    double wholeMs = 0;
};

// Opens the dialog with Alt+I, types the name, presses Return and waits for the picture's
// pixels; the clock starts at the Return that closes the dialog.
Loaded loadThroughDialog(X& x, Program& program, const std::string& picture) {
    // The empty picture area is one colour; a picture differs from it somewhere in its corner,
    // even a white page with its noise.
    const int left = static_cast<int>(std::lround(kPictureLeft * program.scale));
    const int top = static_cast<int>(std::lround(kPictureTop * program.scale));
    const auto corner = [&] { return x.pixels(program.window, left, top, 64, 64); };
    const std::vector<unsigned long> empty = corner();
    x.key(XK_i, true);
    const Window dialog = x.waitMapped(10000);
    if (dialog == 0) {
        fail("no open dialog");
    }
    sleepMs(300);
    x.focus(dialog);
    sleepMs(300);
    x.type(picture);
    sleepMs(400);
    Loaded loaded;
    Clock::time_point returned = Clock::now();
    for (int tries = 0;; ++tries) {
        returned = Clock::now();
        x.key(XK_Return);
        if (x.waitUnmapped(dialog, 600)) {
            x.focus(program.window);
            break;
        }
        if (tries == 3) {
            fail("the dialog did not take the name");
        }
    }
    while (corner() == empty) {
        loaded.longestStallMs = std::max(loaded.longestStallMs, x.ping(program.window, 30000));
        if (msSince(returned) > 60000) {
            fail("the picture never showed");
        }
    }
    loaded.ms = msSince(returned);
    loaded.wholeMs =
        std::chrono::duration<double, std::milli>(firstQuiet(program.pid, 60000) - returned)
            .count();
    loaded.wholeMs = std::max(loaded.wholeMs, loaded.ms);
    return loaded;
}

int startCommand(int runs, char** argv) {
    X x;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        x.drain();
        const auto begin = Clock::now();
        Program program;
        program.pid = launch(argv);
        program.window = x.waitMapped(10000);
        times.push_back(msSince(begin));
        sleepMs(150);
        finish(program);
        sleepMs(100);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f %.2f\n", times[times.size() / 2], times.front());
    return 0;
}

int movesCommand(const std::string& picture, char** argv) {
    X x;
    Program program = start(x, argv);
    int left = 0, top = 0, right = 700, bottom = 640;
    if (picture != "-") {
        loadThroughDialog(x, program, picture);
        sleepMs(300);
        x.key(XK_m, true);
        sleepMs(100);
        x.click(program.originX + kPictureLeft + 20, program.originY + kPictureTop + 20);
        x.click(program.originX + kPictureLeft + 700, program.originY + kPictureTop + 600);
        x.key(XK_c, true);
        sleepMs(100);
    }
    left += program.originX + kPictureLeft + 5;
    right += program.originX + kPictureLeft;
    top += program.originY + kPictureTop + 5;
    bottom += program.originY + kPictureTop;
    // Warm up: the first moves build caches that later moves reuse.
    for (int i = 0; i < 100; ++i) {
        x.moveTo(left + (i * 7) % (right - left), top + (i * 5) % (bottom - top));
        sleepMs(4);
    }
    // The moves are timed once the program has settled: what it does once after a load,
    // such as the open dialog's look at the folder's files, is no part of a move.
    waitIdle(program.pid);
    constexpr int kMoves = 2000;
    const double before = cpuMicroseconds(program.pid);
    const auto begin = Clock::now();
    for (int i = 0; i < kMoves; ++i) {
        x.moveTo(left + (i * 7) % (right - left), top + (i * 5) % (bottom - top));
        const double due = 4.0 * (i + 1);
        const double now = msSince(begin);
        if (due > now) {
            sleepMs(due - now);
        }
    }
    // Until the program has taken every move: its CPU time stands still.
    double after = cpuMicroseconds(program.pid);
    for (;;) {
        sleepMs(250);
        const double now = cpuMicroseconds(program.pid);
        if (now == after) {
            break;
        }
        after = now;
    }
    finish(program);
    std::printf("%.1f\n", (after - before) / kMoves);
    return 0;
}

// The CPU the window spends doing nothing, in the five seconds after a picture has loaded.
int idleCommand(const std::string& picture, char** argv) {
    X x;
    Program program = start(x, argv);
    loadThroughDialog(x, program, picture);
    sleepMs(1000);
    const double before = cpuMicroseconds(program.pid);
    sleepMs(5000);
    const double after = cpuMicroseconds(program.pid);
    finish(program);
    std::printf("%.1f\n", (after - before) / 5000.0);
    return 0;
}

int loadCommand(const std::string& picture, char** argv) {
    X x;
    Program program = start(x, argv);
    const long rssBefore = statusKb(program.pid, "VmRSS:");
    const Loaded loaded = loadThroughDialog(x, program, picture);
    sleepMs(200);
    const long peak = statusKb(program.pid, "VmHWM:");
    const long held = statusKb(program.pid, "VmRSS:");
    finish(program);
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", loaded.ms, loaded.longestStallMs,
                rssBefore / 1024.0, peak / 1024.0, held / 1024.0, loaded.wholeMs);
    return 0;
}

// A program that takes the picture on its command line and shows it as it starts: from its
// start to the end of its work, once its window is up.
int peerCommand(const std::string& picture, char** argv) {
    X x;
    std::vector<char*> args;
    for (char** arg = argv; *arg != nullptr; ++arg) {
        args.push_back(*arg);
    }
    args.push_back(const_cast<char*>(picture.c_str()));
    args.push_back(nullptr);
    x.drain();
    Program program;
    const auto begin = Clock::now();
    program.pid = launch(args.data());
    if (x.waitMapped(30000) == 0) {
        finish(program);
        fail(std::string("no window from ") + argv[0]);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(lastBusy(program.pid, 400, 60000) - begin)
            .count();
    const long peak = statusKb(program.pid, "VmHWM:");
    finish(program);
    std::printf("%.1f %.1f\n", ms, peak / 1024.0);
    return 0;
}

// The time from the last pointer move of a burst to both crosshair lines through the pointer
// on the screen, as the X server has them: the window run at SCALE (QT_SCALE_FACTOR, which the
// caller sets), so that the pointer and the screen are in device pixels.
int lagCommand(const std::string& picture, double scale, char** argv) {
    X x;
    Program program = start(x, argv);
    program.scale = scale;
    loadThroughDialog(x, program, picture);
    sleepMs(300);
    const auto device = [scale](int logical) {
        return static_cast<int>(std::lround(logical * scale));
    };
    const int left = program.originX + device(kPictureLeft);
    const int top = program.originY + device(kPictureTop);
    x.key(XK_m, true);
    sleepMs(100);
    x.click(left + device(20), top + device(20));
    x.click(left + device(700), top + device(600));
    x.key(XK_c, true);
    sleepMs(100);
    waitIdle(program.pid);
    constexpr unsigned long kPurple = 0xC000C0;
    constexpr int kTrials = 30;
    constexpr double kRefreshMs = 1000.0 / 60;
    std::vector<double> lags;
    for (int trial = 0; trial < kTrials; ++trial) {
        // A burst of moves 4 ms apart, as a mouse reports them, then the last one after a
        // pause that differs from trial to trial, so that the trials meet the window's
        // refreshes at every phase.
        const int x0 = device(60) + (trial * 97) % device(500);
        const int y0 = device(60) + (trial * 61) % device(400);
        for (int i = 10; i > 0; --i) {
            x.moveTo(left + x0 - 3 * i, top + y0 - 2 * i);
            sleepMs(4);
        }
        sleepMs((trial * 7) % 17);
        const int px = left + x0;
        const int py = top + y0;
        x.moveTo(px, py);
        const auto moved = Clock::now();
        // Away from the pointer on each line, where no earlier line of the burst passed.
        while (x.pixel(DefaultRootWindow(x.display()), px, py + device(40)) != kPurple ||
               x.pixel(DefaultRootWindow(x.display()), px + device(40), py) != kPurple) {
            if (msSince(moved) > 2000) {
                fail("the crosshair never reached the pointer");
            }
        }
        lags.push_back(msSince(moved));
        sleepMs(60);
    }
    finish(program);
    const auto over =
        std::count_if(lags.begin(), lags.end(), [](double ms) { return ms > kRefreshMs; });
    std::sort(lags.begin(), lags.end());
    std::printf("%.1f %.1f %d\n", lags[lags.size() / 2], lags.back(), static_cast<int>(over));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: driver start RUNS PROGRAM... | moves PICTURE|- PROGRAM... | "
                             "load PICTURE PROGRAM...\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "start") {
        return startCommand(std::atoi(argv[2]), argv + 3);
    }
    if (command == "moves") {
        return movesCommand(argv[2], argv + 3);
    }
    if (command == "idle") {
        return idleCommand(argv[2], argv + 3);
    }
    if (command == "load") {
        return loadCommand(argv[2], argv + 3);
    }
    if (command == "lag" && argc >= 5) {
        return lagCommand(argv[2], std::atof(argv[3]), argv + 4);
    }
    if (command == "peer") {
        return peerCommand(argv[2], argv + 3);
    }
    fail("unknown command " + command);
}
