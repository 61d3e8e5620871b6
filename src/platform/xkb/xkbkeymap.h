// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyCombination>
#include <QtGlobal>
#include <Qt>

#include <optional>
#include <vector>

struct xkb_keymap;

// Keysyms of the keys the keyboard names (X11/keysymdef.h).
namespace Keysym {
constexpr quint32 Shift_L = 0xffe1;
constexpr quint32 Control_L = 0xffe3;
constexpr quint32 Alt_L = 0xffe9;
constexpr quint32 Super_L = 0xffeb;
constexpr quint32 Num_Lock = 0xff7f;
constexpr quint32 Scroll_Lock = 0xff14;
constexpr quint32 Mode_switch = 0xff7e;
constexpr quint32 ISO_Level3_Shift = 0xfe03;
constexpr quint32 ISO_Level5_Shift = 0xfe11;
constexpr quint32 ISO_Level5_Lock = 0xfe13;
} // namespace Keysym

// The keysym of a Qt key without its modifiers; 0 for keys this program has no use for.
quint32 keysymOfQtKey(Qt::Key key);

// What the keyboard's layouts say about keys, read from an XKB keymap: which key code
// types a keysym, at which level and with which modifiers, and which modifier bits a key
// sets. Plain logic over the keymap, so that it can be built from layout names without a
// display. Masks are of the eight real modifiers, as the core protocol counts them (Shift
// 0x01, Lock 0x02, Control 0x04, Mod1 0x08 ... Mod5 0x80).
class XkbKeymap
{
public:
    // Takes over a reference to keymap (which may be null: a keyboard without keys).
    explicit XkbKeymap(xkb_keymap *keymap);
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap &) = delete;
    XkbKeymap &operator=(const XkbKeymap &) = delete;

    // A key to press for a keysym, and the modifiers its level needs.
    struct Key
    {
        quint8 keycode = 0;
        quint8 modifiers = 0;
        bool operator==(const Key &) const = default;
    };

    // The key that types keysym when group is the active one: the lowest level of the
    // group in force on each key (a key with fewer groups wraps the index, as XKB does),
    // and of those the lowest key code. When no key types it in that group, the key of the
    // first group that has it: toolkits match a shortcut's letter in the other groups of
    // the key that was pressed (Ctrl+V under a Russian layout).
    std::optional<Key> typing(quint32 keysym, quint32 group) const;
    // Every key code that types keysym at the first level of some group: the keys to grab,
    // so that the key works whichever of them is pressed and whichever group is in force.
    std::vector<quint8> keycodesOf(quint32 keysym) const;
    // The real modifiers that the key types keysym at its first level sets while it is held
    // or locks when it is pressed: Mod1 for Alt_L, Mod2 for Num_Lock on most layouts; 0 when
    // no key has it or the key sets none.
    quint8 modifierMask(quint32 keysym) const;
    // The key codes of keys that set one of the modifiers of mask while held (locking keys
    // left out): the keys a user holds to make a keystroke another one.
    std::vector<quint8> modifierKeys(quint8 mask) const;
    // The modifier of Qt's modifiers (Shift, Control, Alt, Meta) as real modifiers, with the
    // key codes that set each; nullopt when one of them is on no key.
    struct Modifiers
    {
        quint8 mask = 0;
        std::vector<quint8> keycodes;
    };
    std::optional<Modifiers> qtModifiers(Qt::KeyboardModifiers modifiers) const;
    // What to press to send key with exactly the modifiers it names, when group is the
    // active one: the key that types its keysym (typing()), and the modifiers to hold: those
    // it names and those of the key's level (Shift for a capital or "!", AltGr for a third
    // level), with a key that sets each, the named ones first. nullopt when no key types it
    // or one of its modifiers is on no key.
    struct Keystroke
    {
        quint8 keycode = 0;
        quint8 modifiers = 0;
        std::vector<quint8> modifierKeys;
    };
    std::optional<Keystroke> keystroke(QKeyCombination key, quint32 group) const;
    // The real modifiers that Shift, Control, Alt, Super and AltGr set: the ones that make a
    // keystroke another one when held.
    quint8 heldMask() const;

    xkb_keymap *keymap() const { return m_keymap; }

private:
    struct Press
    {
        quint8 held = 0;   // set while the key is down
        quint8 locked = 0; // locked once it is pressed and let go
    };
    Press pressOf(quint8 keycode) const;
    std::optional<quint8> firstLevelKeycode(quint32 keysym) const;

    xkb_keymap *m_keymap;
};
