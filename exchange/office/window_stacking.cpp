// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#include "window_stacking.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace quillmark {
namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
               uint32_t longs) {
    return Reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, longs), nullptr),
        &std::free);
}

} // namespace

std::optional<std::vector<StackedWindow>> windowsByStacking() {
    // Only through DISPLAY, as every program of the session reaches the display.
    if (std::getenv("DISPLAY") == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        return std::nullopt;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const xcb_atom_t stacking = atom(connection.get(), "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t pidAtom = atom(connection.get(), "_NET_WM_PID");
    if (screen == nullptr || stacking == XCB_ATOM_NONE || pidAtom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const auto list = property(connection.get(), screen->root, stacking, XCB_ATOM_WINDOW, 4096);
    if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32) {
        return std::nullopt;
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int count = xcb_get_property_value_length(list.get()) / 4;
    std::vector<StackedWindow> stacked;
    // The list runs from the bottom of the stack to its top.
    for (int k = count - 1; k >= 0; --k) {
        const auto pid = property(connection.get(), windows[k], pidAtom, XCB_ATOM_CARDINAL, 1);
        if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) != 4) {
            continue;
        }
        const auto owner = *static_cast<const uint32_t*>(xcb_get_property_value(pid.get()));
        const auto type =
            property(connection.get(), windows[k], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 64);
        bool spreadsheet = false;
        if (type && type->format == 8) {
            // Two strings, each ending with a zero byte: the instance, then the class.
            const std::string_view both(
                static_cast<const char*>(xcb_get_property_value(type.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(type.get())));
            spreadsheet = both.find("libreoffice-calc") != std::string_view::npos;
        }
        if (owner > 0 && owner < 0x400000) {
            stacked.push_back({static_cast<pid_t>(owner), spreadsheet});
        }
    }
    return stacked;
}

} // namespace quillmark
