// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The Quillmark developers

#pragma once
// One action of the window at a time: the door every event of Form1 comes in by.

#include <QAbstractButton>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace quillmark {

// Lets one action run at a time. An event that arrives while an action is under way is
// dropped, whether the user, a timer or a queued signal brought it: a button clicks itself a
// moment after its access key, and that click may land in the middle of another action or in
// the event loop of a dialog that action has open.
class ActionGuard {
public:
    // Held for as long as an action is under way. An action that goes on after its handler
    // has returned (the export, a picture load) keeps a copy until it has ended; the action
    // ends when the last copy goes.
    class Hold {
    private:
        friend ActionGuard;
        explicit Hold(std::shared_ptr<void> token) : token_(std::move(token)) {}
        std::shared_ptr<void> token_;
    };

    ActionGuard() = default;
    ActionGuard(const ActionGuard&) = delete;
    ActionGuard& operator=(const ActionGuard&) = delete;

    bool underWay() const { return state_->underWay; }

    // Runs action on owner, with the hold, at each click of button that arrives while no
    // action is under way. A click counts from the button's press: one pressed before another
    // button's action began is dropped even once that action has ended, so that of two
    // buttons pressed close together (an access key, whose click follows a moment later, and
    // a click with the mouse) the first to click runs and the other does not.
    template <class Owner>
    void onClick(QAbstractButton* button, Owner* owner, void (Owner::*action)(Hold)) {
        auto pressedAt = std::make_shared<std::optional<std::uint64_t>>();
        QObject::connect(button, &QAbstractButton::pressed, owner,
                         [state = state_, pressedAt] { *pressedAt = state->clicksRun; });
        QObject::connect(button, &QAbstractButton::clicked, owner,
                         [this, pressedAt, owner, action] {
                             const auto pressed = std::exchange(*pressedAt, std::nullopt);
                             if (pressed && *pressed != state_->clicksRun) {
                                 return;
                             }
                             if (std::optional<Hold> hold = enter()) {
                                 ++state_->clicksRun;
                                 (owner->*action)(std::move(*hold));
                             }
                         });
    }

    // A slot that runs action on owner, with the hold, only when no action is under way;
    // Args are the signal's arguments the action takes.
    template <class Owner, class... Args>
    auto entry(Owner* owner, void (Owner::*action)(Hold, Args...)) {
        return [this, owner, action](Args... args) {
            if (std::optional<Hold> hold = enter()) {
                (owner->*action)(std::move(*hold), args...);
            }
        };
    }

private:
    // None while another action is under way.
    std::optional<Hold> enter();

    struct State {
        bool underWay = false;
        std::uint64_t clicksRun = 0; // the button actions begun so far
    };
    // Shared with the holds, so that one outliving the guard has something to clear.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace quillmark
