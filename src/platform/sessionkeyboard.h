// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

// The keyboard of a Wayland session, where Quillet's bars run through XWayland: two
// keyboards in one. The X11 one (XTEST, XGrabKey on XWayland) reaches X11 programs only;
// the desktop's own (a portal, a virtual keyboard, the desktop's shortcut service) reaches
// Wayland programs. Each question goes to the one that can answer it:
// - the focused window is XWayland's when an X11 program's window has the focus there, else
//   the desktop's (while a Wayland window has the focus, sway takes XWayland's focus away
//   and KWin leaves it on a window of its own, without a class); keystrokes go to the keyboard that
//   named the window last asked for, which the form filler asks just before it types;
// - the keys are grabbed through the desktop's keyboard when it can grab them (KDE's
//   shortcut service), else through XWayland (they then reach Quillet while an X11 window
//   has the focus; a desktop's key binding running `quillet --action` does the rest);
// - a modifier is held when either keyboard says so.
// The desktop's window ids carry the top bit, so that they never equal an X11 window's
// (X11 ids use 29 bits).
class SessionKeyboard : public Keyboard
{
    Q_OBJECT

public:
    // Neither is owned; both outlive this one. desktop may be a NoKeyboard.
    SessionKeyboard(Keyboard &x11, Keyboard &desktop, QObject *parent = nullptr);

    bool canSendKeys() const override;
    void prepare() override;
    FocusedWindow focusedWindow() override;
    bool modifiersHeld() override;
    void sendKeystrokes(const QList<QKeyCombination> &keys) override;
    KeyGrab grabKey(QKeyCombination key) override;
    void ungrabKeys() override;

    static constexpr quint32 DesktopIdBit = 0x80000000u;

private:
    Keyboard &m_x11;
    Keyboard &m_desktop;
    // The keyboard whose window focusedWindow() answered last.
    Keyboard *m_typing = nullptr;
};
