// SPDX-License-Identifier: MIT
#include "platform/kde/keysymevents.h"

#include "platform/logging.h"
#include "platform/xkb/xkbkeymap.h"

#include <array>
#include <utility>

QList<KeysymEvent> keysymEvents(const QList<QKeyCombination> &keys)
{
    // The left-hand key of each modifier, as a user holding it would press.
    static constexpr std::array<std::pair<Qt::KeyboardModifier, quint32>, 4> modifierKeys{{
        {Qt::ControlModifier, Keysym::Control_L},
        {Qt::ShiftModifier, Keysym::Shift_L},
        {Qt::AltModifier, Keysym::Alt_L},
        {Qt::MetaModifier, Keysym::Super_L},
    }};
    QList<KeysymEvent> events;
    for (const QKeyCombination key : keys) {
        const quint32 keysym = keysymOfQtKey(key.key());
        if (keysym == 0) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("No keysym for the key %1: not sent").arg(int(key.key()), 0, 16);
            continue;
        }
        QList<quint32> down;
        for (const auto &[modifier, modifierKeysym] : modifierKeys) {
            if (key.keyboardModifiers().testFlag(modifier))
                down.append(modifierKeysym);
        }
        down.append(keysym);
        for (const quint32 sym : std::as_const(down))
            events.append({sym, true});
        for (auto it = down.crbegin(); it != down.crend(); ++it)
            events.append({*it, false});
    }
    return events;
}

QList<KeysymEvent> modifierReleases()
{
    QList<KeysymEvent> events;
    for (const quint32 keysym : {Keysym::Shift_L, Keysym::Shift_L + 1, Keysym::Control_L,
                                 Keysym::Control_L + 1, Keysym::Alt_L, Keysym::Alt_L + 1,
                                 Keysym::Super_L, Keysym::Super_L + 1, Keysym::ISO_Level3_Shift})
        events.append({keysym, false});
    return events;
}
