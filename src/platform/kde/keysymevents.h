// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QtGlobal>

// One key going down or up, named by its keysym: what a compositor's virtual keyboard is
// told when it picks the key itself.
struct KeysymEvent
{
    quint32 keysym = 0;
    bool pressed = false;
    bool operator==(const KeysymEvent &) const = default;
};

// The presses and releases that type keys in turn: for each key, its modifiers go down
// (Ctrl, Shift, Alt, Meta), then the key, and everything comes up again in the reverse
// order, so that no key stays down after any keystroke. A key without a keysym of its own
// (see keysymOfQtKey) is left out with its modifiers.
QList<KeysymEvent> keysymEvents(const QList<QKeyCombination> &keys);

// Releases of every modifier key, both of each (Shift, Ctrl, Alt, Super) and AltGr. Under
// Wayland no client can learn whether the user holds one, and the compositor joins the keys
// of every keyboard: a Ctrl held on the user's would make a typed V a Ctrl+V. A release of a
// key that is up does nothing.
QList<KeysymEvent> modifierReleases();
