// SPDX-License-Identifier: MIT
#include "platform/sessionkeyboard.h"

#include "platform/logging.h"

using namespace Qt::StringLiterals;

SessionKeyboard::SessionKeyboard(Keyboard &x11, Keyboard &desktop, QObject *parent)
    : Keyboard(parent), m_x11(x11), m_desktop(desktop)
{
    // Both keyboards' key presses are passed on as this one's, so a key grabbed through either
    // reaches the same listeners.
    connect(&m_x11, &Keyboard::keyPressed, this, &Keyboard::keyPressed);
    connect(&m_desktop, &Keyboard::keyPressed, this, &Keyboard::keyPressed);
}

bool SessionKeyboard::canSendKeys() const
{
    return m_x11.canSendKeys() || m_desktop.canSendKeys();
}

void SessionKeyboard::prepare()
{
    // Both are prepared, since either may be asked for the focus or for keystrokes later.
    m_x11.prepare();
    m_desktop.prepare();
}

FocusedWindow SessionKeyboard::focusedWindow()
{
    FocusedWindow x11 = m_x11.focusedWindow();
    // XWayland's focus may rest on a window of the compositor's own, which carries no class
    // (KWin's, while a Wayland window has the focus): that is no program to type into.
    if (x11.kind == FocusedWindow::Kind::Own ||
        (x11.kind == FocusedWindow::Kind::Other && !x11.className.isEmpty())) {
        qCDebug(lcFill).noquote() << u"focus: X11 window"_s << Qt::hex << x11.id << x11.className;
        // This choice is what sendKeystrokes() follows until the next focusedWindow() call.
        m_typing = &m_x11;
        return x11;
    }
    FocusedWindow desktop = m_desktop.focusedWindow();
    qCDebug(lcFill).noquote() << u"focus: the desktop's window"_s << Qt::hex << desktop.id
                              << desktop.className;
    // With no focused window at all, sendKeystrokes() drops the keys.
    m_typing = desktop.kind == FocusedWindow::Kind::None ? nullptr : &m_desktop;
    // Id 0 stays 0 (no window); any other gets the top bit, so 0x2a becomes 0x8000002a.
    if (desktop.id != 0)
        desktop.id |= DesktopIdBit;
    return desktop;
}

bool SessionKeyboard::modifiersHeld()
{
    return m_x11.modifiersHeld() || m_desktop.modifiersHeld();
}

void SessionKeyboard::sendKeystrokes(const QList<QKeyCombination> &keys)
{
    if (m_typing)
        m_typing->sendKeystrokes(keys);
}

KeyGrab SessionKeyboard::grabKey(QKeyCombination key)
{
    // The desktop is tried first; only Unsupported falls back to X11, and any other answer from
    // the desktop is returned as it is.
    const KeyGrab desktop = m_desktop.grabKey(key);
    if (desktop != KeyGrab::Unsupported)
        return desktop;
    return m_x11.grabKey(key);
}

void SessionKeyboard::ungrabKeys()
{
    m_desktop.ungrabKeys();
    m_x11.ungrabKeys();
}
