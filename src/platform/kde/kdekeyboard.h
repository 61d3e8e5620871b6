// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QDBusConnection>
#include <QString>

class KGlobalKeys;
class KWinFocus;
class PortalSession;

// The keyboard on KDE Plasma's Wayland session, where XTEST reaches X11 windows only and
// no client may learn the focus or grab a key: keystrokes through the desktop portal's
// RemoteDesktop session (keyboard only), the focused window from a KWin script, global keys
// as shortcuts of kglobalaccel. All of it over the session bus given; nothing waits on
// another program but a global key's grab (see grabKey).
//
//     KdeKeyboard keyboard(QDBusConnection::sessionBus());
//     keyboard.setRestoreToken(storedToken);      // when one was kept
//     keyboard.prepare();                          // when the user turns on what types
//
// Nothing is asked of the portal before prepare() or the first keystrokes; the focus
// script starts with prepare(), the first focusedWindow() or the first grabKey().
class KdeKeyboard : public Keyboard
{
    Q_OBJECT

public:
    explicit KdeKeyboard(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KdeKeyboard() override;

    // Asks the portal for a keyboard session (the user may be asked to allow it) and starts
    // following the focus. Call it when the user turns on Paste on Click or the next-field
    // keys; keystrokes sent before the session has started wait for it.
    void prepare() override;
    // The portal's token for the user's permission (portals of RemoteDesktop version 2 and
    // later give one); set a kept one before prepare(). restoreTokenChanged() says when to
    // keep it again.
    QString restoreToken() const;
    void setRestoreToken(const QString &token);

    // True until the portal refuses (or is missing); prepare() asks again.
    bool canSendKeys() const override;
    // The last window KWin reported, without asking: None until the first report.
    FocusedWindow focusedWindow() override;
    // No Wayland client can learn the keyboard's state: always false. sendKeystrokes() lets
    // go of every modifier instead before it types.
    bool modifiersHeld() override { return false; }
    // As Keyboard says, but for the keys the user holds: every modifier key is let go
    // first, held or not, since none can be known to be held (the compositor then takes it
    // as up until the user presses it again).
    void sendKeystrokes(const QList<QKeyCombination> &keys) override;
    // Waits for kglobalaccel's answer (bounded by half a second).
    KeyGrab grabKey(QKeyCombination key) override;
    void ungrabKeys() override;

signals:
    void restoreTokenChanged(const QString &token);

private:
    PortalSession *m_portal;
    KWinFocus *m_focus;
    KGlobalKeys *m_keys;
};
