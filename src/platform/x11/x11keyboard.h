// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QAbstractNativeEventFilter>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct xcb_connection_t;
class FocusGrabWindow;
struct xkb_context;
class XkbKeymap;

// The keyboard on X11, over Qt's own connection to the display: keystrokes through the
// XTEST extension, the focused window from the server, and global keys as passive grabs on
// the root window. Key codes, levels and modifiers come from the layout in force (XKB, read
// through libxkbcommon-x11), read again whenever the server says the keyboard changed. Every
// request goes to the X server alone, never to another program: XTEST input and grabs are
// one-way requests; the focus, the window class, the keyboard's state and map and a grab's
// answer are round trips to the server, which answers at once.
class X11Keyboard : public Keyboard, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // nullptr when Qt does not run on X11 (offscreen, Wayland).
    static std::unique_ptr<X11Keyboard> create();
    ~X11Keyboard() override;

    bool canSendKeys() const override { return m_xtest; }
    FocusedWindow focusedWindow() override;
    bool modifiersHeld() override;
    void sendKeystrokes(const QList<QKeyCombination> &keys) override;
    KeyGrab grabKey(QKeyCombination key) override;
    void ungrabKeys() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    using Pairs = std::vector<std::pair<quint8, quint16>>;
    // One key made global: every (key code, modifiers) pair grabbed for it, so that exactly
    // those are given back.
    struct Grab
    {
        QKeyCombination key;
        quint8 modifiers = 0; // its own, without the locks
        Pairs pairs;
    };

    X11Keyboard(xcb_connection_t *connection, quint32 root);
    // Reads the keyboard's map from the server again, and grabs every key again on the
    // key codes of the new map.
    void loadKeymap();
    void reloadKeymap();
    // The modifiers a grab must also be made with, in every combination: Caps Lock, Num
    // Lock, Scroll Lock, and the modifiers of Mode_switch and the fifth level.
    quint16 ignoredModifiers() const;
    // The active group of the core keyboard.
    quint32 activeGroup();
    // The (key code, modifiers) pairs to grab for key in the map in force, and its own
    // modifiers; nullopt when a key or modifier is on no key.
    std::optional<Pairs> pairsOf(QKeyCombination key, quint8 *modifierMask) const;
    // Grabs on the root, where another program's grab of the key shows, then moves the
    // grab to the window the grabs sit on.
    KeyGrab grab(Grab *grab);
    void releaseGrab(const Grab &grab, quint32 window);
    // Moves a grab's pairs from one window to another.
    void moveGrab(const Grab &grab, quint32 from, quint32 to);
    // The key codes that are down now on any keyboard (the core keyboard's keys are those
    // of all its devices together).
    std::vector<quint8> keysDown();
    void fakeKey(bool press, quint8 keycode);

    xcb_connection_t *m_connection;
    quint32 m_root;
    bool m_xtest = false;
    bool m_xkb = false;
    quint8 m_xkbEventBase = 0;
    qint32 m_deviceId = -1;
    xkb_context *m_context = nullptr;
    std::unique_ptr<XkbKeymap> m_keymap;
    quint16 m_ignored = 0;
    // The keys of Shift, Ctrl, Alt, Super and AltGr in the map in force.
    std::vector<quint8> m_modifierKeys;
    bool m_reloadPending = false;
    std::vector<Grab> m_grabs;
    // The focused window, which the grabs sit on while there are any, so that a press moves
    // no focus (a grab on the root makes the focused window lose the focus for the press),
    // and the window they sit on now.
    std::unique_ptr<FocusGrabWindow> m_grabWindow;
    quint32 m_grabbedOn = 0;
    // The key codes of grabbed keys that are down: their press was reported, and a press
    // before their release is the key repeating.
    std::vector<quint8> m_down;
    // The last release of a grabbed key: without detectable auto-repeat, a repeat comes as a
    // release and a press with the same time.
    std::optional<std::pair<quint8, quint32>> m_lastRelease;
};
