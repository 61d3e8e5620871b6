// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QAbstractNativeEventFilter>

#include <memory>
#include <vector>

struct xcb_connection_t;

// The keyboard on X11, over Qt's own connection to the display: keystrokes through the
// XTEST extension, the focused window from the server, and global keys as passive grabs on
// the root window. Every request goes to the X server alone, never to another program:
// XTEST input and grabs are one-way requests; the focus, the window class, the keyboard's
// state and a grab's answer are round trips to the server, which answers at once.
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
    struct KeySymbols; // xcb's table of the keyboard's symbols, kept up to date
    struct Grab
    {
        QKeyCombination key;
        quint8 keycode;
        quint16 modifiers;
    };

    X11Keyboard(xcb_connection_t *connection, quint32 root);
    // The key code that types keysym, if the keyboard has one.
    std::optional<quint8> keycodeOf(quint32 keysym);
    // The modifier mask that the key of keysym sets (Mod1 for Alt_L, say); 0 when none.
    quint16 modifierMaskOf(quint32 keysym);
    // The modifier keys of key, as key codes to hold, and their mask.
    bool modifiersOf(QKeyCombination key, std::vector<quint8> *keycodes, quint16 *mask);
    // Caps Lock and Num Lock: the masks a grab must also be made with.
    quint16 lockMasks();
    // The key codes of modifier keys (Shift, Ctrl, Alt, Super, AltGr...) that are down now.
    std::vector<quint8> heldModifierKeys();
    void fakeKey(bool press, quint8 keycode);

    xcb_connection_t *m_connection;
    quint32 m_root;
    bool m_xtest = false;
    std::unique_ptr<KeySymbols> m_symbols;
    std::vector<Grab> m_grabs;
};
