// SPDX-License-Identifier: MIT
#include "platform/kde/portalsession.h"

#include "platform/logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <atomic>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// SelectDevices' device types.
constexpr uint KeyboardDevice = 1;
// Persist the permission until it is revoked: Start then answers a restore token.
constexpr uint PersistUntilRevoked = 2;

// Tokens name a request's and a session's objects after our connection: unique across every
// session of the process, since two sessions may share a connection.
int nextToken()
{
    static std::atomic<int> tokens = 0;
    return ++tokens;
}

} // namespace

PortalSession::PortalSession(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{}

PortalSession::~PortalSession()
{
    stopListening();
    if (!m_session.isEmpty()) {
        // Without waiting for an answer: the session goes with our connection anyway.
        m_bus.send(QDBusMessage::createMethodCall(PortalService, m_session, SessionInterface,
                                                  QStringLiteral("Close")));
    }
}

void PortalSession::prepare()
{
    if (m_state == State::Asking || m_state == State::Started)
        return;
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("no session bus"));
        return;
    }
    setState(State::Asking);
    m_session.clear();
    request(
        Step::CreateSession, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("quillet%1").arg(nextToken())}});
}

void PortalSession::send(const QList<KeysymEvent> &events)
{
    if (events.isEmpty())
        return;
    switch (m_state) {
    case State::Started:
        sendNow(events);
        return;
    case State::Refused:
        qCWarning(lcPlatform) << "Keystrokes dropped: the desktop portal gave no keyboard";
        return;
    case State::Idle:
    case State::Asking:
        m_queue.append(events);
        prepare();
        return;
    }
}

void PortalSession::request(Step step, const QString &method, QList<QVariant> arguments,
                            QVariantMap options)
{
    m_step = step;
    const QString token = QStringLiteral("quillet%1").arg(nextToken());
    options.insert(QStringLiteral("handle_token"), token);
    // The portal names the Request after our unique name and the token; listening before
    // the call means that a quick Response cannot slip past.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    listen(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));

    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalService, PortalPath, RemoteDesktop, method);
    arguments.append(options);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (m_state != State::Asking)
                    return;
                if (reply.isError()) {
                    fail(QStringLiteral("%1: %2").arg(method, reply.error().message()));
                    return;
                }
                // Portals older than the handle_token convention choose the path themselves.
                if (reply.value().path() != m_requestPath)
                    listen(reply.value().path());
            });
}

void PortalSession::listen(const QString &requestPath)
{
    stopListening();
    m_requestPath = requestPath;
    m_bus.connect(PortalService, requestPath, RequestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalSession::stopListening()
{
    if (m_requestPath.isEmpty())
        return;
    m_bus.disconnect(PortalService, m_requestPath, RequestInterface, QStringLiteral("Response"),
                     this, SLOT(onResponse(uint, QVariantMap)));
    m_requestPath.clear();
}

void PortalSession::onResponse(uint response, const QVariantMap &results)
{
    stopListening();
    if (m_state != State::Asking)
        return;
    if (response != 0) {
        // 1: the user cancelled; 2: refused or failed otherwise.
        fail(QStringLiteral("the desktop portal answered %1 to %2").arg(response).arg(stepName()));
        return;
    }
    switch (m_step) {
    case Step::CreateSession: {
        m_session = results.value(QStringLiteral("session_handle")).toString();
        if (m_session.isEmpty()) {
            fail(QStringLiteral("no session handle"));
            return;
        }
        m_bus.connect(PortalService, m_session, SessionInterface, QStringLiteral("Closed"), this,
                      SLOT(onClosed(QVariantMap)));
        // persist_mode and restore_token came with version 2 of the interface; earlier
        // portals pass over options they do not know.
        QVariantMap options{{QStringLiteral("types"), KeyboardDevice},
                            {QStringLiteral("persist_mode"), PersistUntilRevoked}};
        if (!m_restoreToken.isEmpty())
            options.insert(QStringLiteral("restore_token"), m_restoreToken);
        request(Step::SelectDevices, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(QDBusObjectPath(m_session))}, options);
        return;
    }
    case Step::SelectDevices:
        request(Step::Start, QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {});
        return;
    case Step::Start: {
        const uint devices = results.value(QStringLiteral("devices")).toUInt();
        if (!(devices & KeyboardDevice)) {
            fail(QStringLiteral("the session has no keyboard"));
            return;
        }
        const QString token = results.value(QStringLiteral("restore_token")).toString();
        if (!token.isEmpty() && token != m_restoreToken) {
            m_restoreToken = token;
            emit restoreTokenChanged(token);
        }
        setState(State::Started);
        const QList<KeysymEvent> queued = std::exchange(m_queue, {});
        sendNow(queued);
        return;
    }
    }
}

QString PortalSession::stepName() const
{
    switch (m_step) {
    case Step::CreateSession:
        return QStringLiteral("CreateSession");
    case Step::SelectDevices:
        return QStringLiteral("SelectDevices");
    case Step::Start:
        return QStringLiteral("Start");
    }
    return {};
}

void PortalSession::onClosed(const QVariantMap &details)
{
    Q_UNUSED(details);
    qCInfo(lcPlatform) << "The desktop portal closed the keyboard session";
    m_bus.disconnect(PortalService, m_session, SessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onClosed(QVariantMap)));
    m_session.clear();
    stopListening();
    if (!m_sending.isEmpty()) {
        qCWarning(lcPlatform) << "Keystrokes dropped with the closed session:" << m_sending.size()
                              << "key events";
        m_sending.clear();
    }
    // The next keystrokes ask for a new one.
    setState(State::Idle);
}

void PortalSession::sendNow(const QList<KeysymEvent> &events)
{
    m_sending.append(events);
    sendNext();
}

void PortalSession::sendNext()
{
    // One key at a time, each once the last was answered: the portal's front end handles
    // calls on a pool of threads and may pass two waiting calls on to the compositor in
    // either order, and a release overtaken by its press leaves the key down.
    if (m_keyInFlight || m_sending.isEmpty() || m_state != State::Started)
        return;
    const KeysymEvent event = m_sending.takeFirst();
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, RemoteDesktop,
                                                       QStringLiteral("NotifyKeyboardKeysym"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(m_session)), QVariantMap(),
                       int(event.keysym), uint(event.pressed ? 1 : 0)});
    m_keyInFlight = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) {
            // The rest still go: they let go of what was pressed.
            qCWarning(lcPlatform).noquote()
                << "A keystroke through the desktop portal failed:" << w->error().message();
        }
        m_keyInFlight = false;
        sendNext();
    });
}

void PortalSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PortalSession::fail(const QString &why)
{
    qCWarning(lcPlatform).noquote() << "No keyboard through the desktop portal:" << why;
    stopListening();
    if (!m_queue.isEmpty()) {
        qCWarning(lcPlatform) << "Keystrokes dropped:" << m_queue.size() / 2 << "key presses";
        m_queue.clear();
    }
    if (!m_session.isEmpty()) {
        m_bus.send(QDBusMessage::createMethodCall(PortalService, m_session, SessionInterface,
                                                  QStringLiteral("Close")));
        m_session.clear();
    }
    setState(State::Refused);
}
