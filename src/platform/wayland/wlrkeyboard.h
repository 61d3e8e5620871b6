// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <chrono>
#include <memory>

// The keyboard of a wlroots compositor (sway) for Wayland programs, which XTEST does not
// reach: keystrokes through a virtual keyboard of its own (zwp_virtual_keyboard_v1, with a
// US keymap that it uploads itself, so that a key code means the same to every program),
// and the focused window from the compositor's list of windows
// (zwlr_foreign_toplevel_manager_v1: the one whose state says activated; its app id stands
// for both names of a WM_CLASS, so that the paste keys' table matches app ids as it
// matches class names). XWayland's windows are listed too.
//
// It sits on the thread that creates it, on a Wayland connection of its own, read when the
// compositor writes to it (a socket notifier) and never waited on after create(): every
// request is one-way, and focusedWindow() answers from what the compositor said last, after
// taking in, without waiting, whatever it has said since. Idle, it does nothing.
//
// A Wayland client cannot ask which modifiers the user holds, nor grab a key for itself:
// modifiersHeld() says false and grabKey() Unsupported (a key binding of the desktop runs
// `quillet --action` instead). When the connection breaks, no window has the focus and
// nothing is typed any more (one log line); it does not connect again.
class WlrKeyboard : public Keyboard
{
    Q_OBJECT

public:
    // nullptr unless the compositor of $WAYLAND_DISPLAY answers within timeout and offers a
    // seat, the virtual keyboard and the toplevel list (a log line names what is missing).
    // Waits for the compositor's answers on the calling thread, up to timeout each.
    static std::unique_ptr<WlrKeyboard>
    create(QObject *parent = nullptr,
           std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    ~WlrKeyboard() override;

    // True while the virtual keyboard is there (until the connection breaks).
    bool canSendKeys() const override;
    FocusedWindow focusedWindow() override;
    // False: the compositor tells a client the modifiers only while one of its own windows
    // has the focus.
    bool modifiersHeld() override { return false; }
    void sendKeystrokes(const QList<QKeyCombination> &keys) override;
    KeyGrab grabKey(QKeyCombination key) override;
    void ungrabKeys() override {}

private:
    struct Private;
    WlrKeyboard(QObject *parent, std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
