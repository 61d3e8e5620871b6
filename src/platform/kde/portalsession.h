// SPDX-License-Identifier: MIT
#pragma once

#include "platform/kde/keysymevents.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// A keyboard-only session of the desktop portal's RemoteDesktop interface
// (org.freedesktop.portal.Desktop), which types into every window of a Wayland session:
// CreateSession, SelectDevices (the keyboard alone), Start, then NotifyKeyboardKeysym per key.
// Each step answers later through a Request object's Response signal, so nothing here waits:
// keys given before the session has started wait in a queue, and go once it has, one at a
// time. A session
// the portal refuses (or a portal that is not there) drops the keys with a log line.
class PortalSession : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle,    // no session, none asked for
        Asking,  // asked for, not started yet
        Started, // keys go at once
        Refused, // refused or failed; prepare() asks again
    };

    explicit PortalSession(const QDBusConnection &bus, QObject *parent = nullptr);
    // Closes the session.
    ~PortalSession() override;

    // Asks for a session, unless one is running or asked for already. The user may be asked
    // to allow it, so call this when the user turns on what needs it.
    void prepare();
    // Sends the key events in order once the session has started (asking for one first when
    // none is); drops them when the portal refused.
    void send(const QList<KeysymEvent> &events);
    State state() const { return m_state; }

    // The token a later session gives back so that the user is not asked again (portals
    // that offer to remember the choice); empty for none.
    QString restoreToken() const { return m_restoreToken; }
    void setRestoreToken(const QString &token) { m_restoreToken = token; }

signals:
    // The portal gave a new token with a started session.
    void restoreTokenChanged(const QString &token);
    void stateChanged(PortalSession::State state);

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onClosed(const QVariantMap &details);

private:
    enum class Step { CreateSession, SelectDevices, Start };
    void request(Step step, const QString &method, QList<QVariant> arguments, QVariantMap options);
    void listen(const QString &requestPath);
    void stopListening();
    QString stepName() const;
    void setState(State state);
    void fail(const QString &why);
    void sendNow(const QList<KeysymEvent> &events);
    void sendNext();

    QDBusConnection m_bus;
    State m_state = State::Idle;
    Step m_step = Step::CreateSession;
    QString m_requestPath; // the Request whose Response is awaited
    QString m_session;     // the session's object path once created
    QString m_restoreToken;
    QList<KeysymEvent> m_queue;   // waiting for the session to start
    QList<KeysymEvent> m_sending; // waiting for the key before them to be answered
    bool m_keyInFlight = false;
};
