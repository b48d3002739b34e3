// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "window_stacking.h"

#include "export_abort.h"
#include "unix_socket.h"

#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillmark {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The display and screen numbers of a local display name (":1", ":1.0", "unix:1"); nullopt
// for any other, such as one reached over the network, which the export does not query.
struct LocalDisplay {
    int number = 0;
    int screen = 0;
};

std::optional<LocalDisplay> localDisplay(std::string_view name) {
    if (name.starts_with("unix:")) {
        name.remove_prefix(4);
    }
    if (!name.starts_with(':')) {
        return std::nullopt;
    }
    name.remove_prefix(1);
    LocalDisplay display;
    const char* end = name.data() + name.size();
    auto read = std::from_chars(name.data(), end, display.number);
    if (read.ec != std::errc() || display.number < 0) {
        return std::nullopt;
    }
    if (read.ptr != end && *read.ptr == '.') {
        read = std::from_chars(read.ptr + 1, end, display.screen);
    }
    if (read.ec != std::errc() || read.ptr != end || display.screen < 0) {
        return std::nullopt;
    }
    return display;
}

// A connection to the display's socket, the abstract one first as the X library itself tries
// them; -1 when neither takes it at once. Local sockets connect at once or not at all.
int connectDisplay(int number) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    for (const bool abstract : {true, false}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return -1;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        path.copy(address.sun_path + offset, sizeof address.sun_path - 1 - offset);
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

// The display's MIT-MAGIC-COOKIE-1 from the user's authority file, as the X library finds it.
struct Cookie {
    std::unique_ptr<Xauth, decltype(&XauDisposeAuth)> entry{nullptr, &XauDisposeAuth};
    xcb_auth_info_t info{};
};

std::unique_ptr<Cookie> cookieFor(int number) {
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) != 0) {
        return nullptr;
    }
    const std::string display = std::to_string(number);
    char name[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {name};
    int lengths[] = {static_cast<int>(std::strlen(name))};
    auto cookie = std::make_unique<Cookie>();
    cookie->entry.reset(XauGetBestAuthByAddr(
        FamilyLocal, static_cast<unsigned short>(std::strlen(host.data())), host.data(),
        static_cast<unsigned short>(display.size()), display.c_str(), 1, names, lengths));
    if (!cookie->entry) {
        return nullptr;
    }
    cookie->info = {cookie->entry->name_length, cookie->entry->name, cookie->entry->data_length,
                    cookie->entry->data};
    return cookie;
}

// Each window's owner and class, asked for all windows at once and then read in turn; with
// shown, only windows mapped on the screen.
std::vector<StackedWindow> describe(xcb_connection_t* connection,
                                    const std::vector<xcb_window_t>& windows, xcb_atom_t pidAtom,
                                    bool onlyShown) {
    struct Asked {
        xcb_get_property_cookie_t pid;
        xcb_get_property_cookie_t type;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    for (const xcb_window_t window : windows) {
        asked.push_back(
            {xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
             xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64),
             onlyShown ? xcb_get_window_attributes(connection, window)
                       : xcb_get_window_attributes_cookie_t{}});
    }
    xcb_flush(connection);
    std::vector<StackedWindow> described;
    for (const Asked& ask : asked) {
        const auto pid = own(xcb_get_property_reply(connection, ask.pid, nullptr));
        const auto type = own(xcb_get_property_reply(connection, ask.type, nullptr));
        const auto attributes =
            onlyShown ? own(xcb_get_window_attributes_reply(connection, ask.attributes, nullptr))
                      : own<xcb_get_window_attributes_reply_t>(nullptr);
        if (onlyShown && (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)) {
            continue;
        }
        if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) != 4) {
            continue;
        }
        const auto owner = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
        bool spreadsheet = false;
        if (type && type->format == 8) {
            // Two strings, each ending with a zero byte: the instance, then the class.
            const std::string_view both(
                static_cast<const char*>(xcb_get_property_value(type.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(type.get())));
            spreadsheet = both.find("libreoffice-calc") != std::string_view::npos;
        }
        if (owner > 0 && owner < 0x400000) {
            described.push_back({static_cast<pid_t>(owner), spreadsheet});
        }
    }
    return described;
}

std::optional<DisplayWindows> query(xcb_connection_t* connection, int screenNumber) {
    if (xcb_connection_has_error(connection) != 0) {
        return std::nullopt;
    }
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int k = 0; k < screenNumber && roots.rem > 0; ++k) {
        xcb_screen_next(&roots);
    }
    if (roots.rem == 0) {
        return std::nullopt;
    }
    const xcb_window_t root = roots.data->root;
    const auto intern = [&](const char* name) {
        return xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    };
    const auto stackingAsked = intern("_NET_CLIENT_LIST_STACKING");
    const auto pidAsked = intern("_NET_WM_PID");
    const auto tree = xcb_query_tree(connection, root);
    xcb_flush(connection);
    const auto stackingAtom = own(xcb_intern_atom_reply(connection, stackingAsked, nullptr));
    const auto pidAtom = own(xcb_intern_atom_reply(connection, pidAsked, nullptr));
    const auto children = own(xcb_query_tree_reply(connection, tree, nullptr));
    if (!pidAtom || !children) {
        return std::nullopt;
    }
    DisplayWindows shown;
    if (pidAtom->atom == XCB_ATOM_NONE) {
        // No program on the display has ever said which process owns a window.
        return shown;
    }
    if (stackingAtom && stackingAtom->atom != XCB_ATOM_NONE) {
        const auto list = own(xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, root, stackingAtom->atom, XCB_ATOM_WINDOW, 0, 4096),
            nullptr));
        if (list && list->type == XCB_ATOM_WINDOW && list->format == 32) {
            const auto* windows =
                static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            // The list runs from the bottom of the stack to its top.
            const std::vector<xcb_window_t> topFirst(
                std::make_reverse_iterator(windows + xcb_get_property_value_length(list.get()) / 4),
                std::make_reverse_iterator(windows));
            shown.windows = describe(connection, topFirst, pidAtom->atom, false);
            shown.stacked = true;
            return xcb_connection_has_error(connection) == 0 ? std::optional(shown) : std::nullopt;
        }
    }
    // No window manager keeps the list: the top-level windows are the root's own children.
    const auto* windows = xcb_query_tree_children(children.get());
    shown.windows = describe(connection,
                             std::vector<xcb_window_t>(
                                 windows, windows + xcb_query_tree_children_length(children.get())),
                             pidAtom->atom, true);
    return xcb_connection_has_error(connection) == 0 ? std::optional(shown) : std::nullopt;
}

} // namespace

std::optional<DisplayWindows> displayWindows(ExportAbort& abort, Clock::time_point deadline) {
    const char* name = std::getenv("DISPLAY");
    const auto display = localDisplay(name != nullptr ? name : "");
    if (!display || abort.aborted() || Clock::now() >= deadline) {
        return std::nullopt;
    }
    const int fd = connectDisplay(display->number);
    if (fd < 0) {
        return std::nullopt;
    }
    // The abort shuts the connection down, which ends any wait of the X library on it: a
    // display that takes the connection and never answers holds the export no longer than
    // the export's own bound. The library closes its descriptor; the abort holds a copy.
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        close(fd);
        return std::nullopt;
    }
    abort.watch(std::make_shared<UnixSocket>(copy));
    const auto cookie = cookieFor(display->number);
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect_to_fd(fd, cookie ? &cookie->info : nullptr), &xcb_disconnect);
    auto windows = query(connection.get(), display->screen);
    abort.unwatch();
    return abort.aborted() ? std::nullopt : windows;
}

} // namespace quillmark
