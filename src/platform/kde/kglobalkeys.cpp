// SPDX-License-Identifier: MIT
#include "platform/kde/kglobalkeys.h"

#include "platform/logging.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

const QString Service = QStringLiteral("org.kde.kglobalaccel");
const QString Path = QStringLiteral("/kglobalaccel");
const QString Interface = QStringLiteral("org.kde.KGlobalAccel");
const QString ComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString Component = QStringLiteral("quillet");
const QString ComponentName = QStringLiteral("Quillet");

// setShortcut's flags: mark the action present, and set the keys given rather than the
// ones the service remembers from an earlier run.
constexpr uint SetPresent = 2;
constexpr uint NoAutoloading = 4;
// The service answers at once; a hung one must not hold the user's interface for long.
constexpr int CallTimeoutMs = 500;

QDBusMessage call(const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

KGlobalKeys::KGlobalKeys(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{}

KGlobalKeys::~KGlobalKeys()
{
    ungrabAll();
}

QStringList KGlobalKeys::actionId(const QString &action) const
{
    // The component's and the action's ids, then their names as KDE's settings show them.
    return {Component, action, ComponentName, action};
}

KeyGrab KGlobalKeys::grab(QKeyCombination key)
{
    const int code = key.toCombined();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.value() == key)
            return KeyGrab::Grabbed;
    }
    const QString action = QStringLiteral("key-%1").arg(code, 0, 16);
    const QStringList id = actionId(action);
    // Without an answer: calls on one connection are handled in order, so the shortcut
    // below finds the action registered.
    m_bus.send(call(QStringLiteral("doRegister"), {id}));
    const QDBusReply<QList<int>> reply =
        m_bus.call(call(QStringLiteral("setShortcut"),
                        {id, QVariant::fromValue(QList<int>{code}), SetPresent | NoAutoloading}),
                   QDBus::Block, CallTimeoutMs);
    if (!reply.isValid()) {
        qCWarning(lcPlatform).noquote()
            << "No global key through kglobalaccel:" << reply.error().message();
        return KeyGrab::Unsupported;
    }
    if (!reply.value().contains(code)) {
        m_bus.send(call(QStringLiteral("unregister"), {Component, action}));
        return KeyGrab::Taken;
    }
    m_actions.insert(action, key);
    if (!listen())
        return KeyGrab::Unsupported;
    return KeyGrab::Grabbed;
}

bool KGlobalKeys::listen()
{
    if (!m_componentPath.isEmpty())
        return true;
    const QDBusReply<QDBusObjectPath> reply =
        m_bus.call(call(QStringLiteral("getComponent"), {Component}), QDBus::Block, CallTimeoutMs);
    if (!reply.isValid()) {
        qCWarning(lcPlatform).noquote()
            << "No global key through kglobalaccel:" << reply.error().message();
        return false;
    }
    m_componentPath = reply.value().path();
    m_bus.connect(Service, m_componentPath, ComponentInterface,
                  QStringLiteral("globalShortcutPressed"), this,
                  SLOT(onShortcutPressed(QString, QString, qlonglong)));
    return true;
}

void KGlobalKeys::ungrabAll()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        m_bus.send(call(QStringLiteral("unregister"), {Component, it.key()}));
    m_actions.clear();
    if (!m_componentPath.isEmpty()) {
        m_bus.disconnect(Service, m_componentPath, ComponentInterface,
                         QStringLiteral("globalShortcutPressed"), this,
                         SLOT(onShortcutPressed(QString, QString, qlonglong)));
        m_componentPath.clear();
    }
}

void KGlobalKeys::onShortcutPressed(const QString &component, const QString &action,
                                    qlonglong timestamp)
{
    Q_UNUSED(timestamp);
    if (component != Component)
        return;
    const auto it = m_actions.constFind(action);
    if (it != m_actions.cend())
        emit pressed(it.value());
}
