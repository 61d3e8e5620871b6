// SPDX-License-Identifier: MIT
#include "platform/kde/kdekeyboard.h"

#include "platform/kde/keysymevents.h"
#include "platform/kde/kglobalkeys.h"
#include "platform/kde/kwinfocus.h"
#include "platform/kde/portalsession.h"

KdeKeyboard::KdeKeyboard(const QDBusConnection &bus, QObject *parent)
    : Keyboard(parent), m_portal(new PortalSession(bus, this)), m_focus(new KWinFocus(bus, this)),
      m_keys(new KGlobalKeys(bus, this))
{
    connect(m_portal, &PortalSession::restoreTokenChanged, this, &KdeKeyboard::restoreTokenChanged);
    connect(m_keys, &KGlobalKeys::pressed, this, &Keyboard::keyPressed);
}

KdeKeyboard::~KdeKeyboard() = default;

void KdeKeyboard::prepare()
{
    m_focus->start();
    m_portal->prepare();
}

QString KdeKeyboard::restoreToken() const
{
    return m_portal->restoreToken();
}

void KdeKeyboard::setRestoreToken(const QString &token)
{
    m_portal->setRestoreToken(token);
}

bool KdeKeyboard::canSendKeys() const
{
    return m_portal->state() != PortalSession::State::Refused;
}

FocusedWindow KdeKeyboard::focusedWindow()
{
    m_focus->start();
    return m_focus->focusedWindow();
}

void KdeKeyboard::sendKeystrokes(const QList<QKeyCombination> &keys)
{
    const QList<KeysymEvent> events = keysymEvents(keys);
    if (events.isEmpty())
        return;
    // Whatever modifier the user still holds (the ones of the next-field key, say) is let
    // go first, so that each keystroke has exactly its own.
    m_portal->send(modifierReleases() + events);
}

KeyGrab KdeKeyboard::grabKey(QKeyCombination key)
{
    m_focus->start();
    return m_keys->grab(key);
}

void KdeKeyboard::ungrabKeys()
{
    m_keys->ungrabAll();
}
