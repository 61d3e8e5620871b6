// SPDX-License-Identifier: MIT
#include "platform/kde/kwinfocus.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QTemporaryFile>

namespace {

const QString KWinService = QStringLiteral("org.kde.KWin");

// The script, with the bus name and path of our object. Everything is passed as text:
// callDBus turns a script's numbers into doubles, which no integer argument accepts.
const char ScriptText[] = R"(function quilletReport(c) {
    if (!c) {
        callDBus("%1", "%2", "org.example.quillet.KWinFocus", "windowActivated", "", "", "", "", "");
        return;
    }
    callDBus("%1", "%2", "org.example.quillet.KWinFocus", "windowActivated",
             String(c.resourceName), String(c.resourceClass), String(c.internalId),
             String(c.windowId), String(c.pid));
}
workspace.clientActivated.connect(quilletReport);
quilletReport(workspace.activeClient);
)";

int s_objects = 0;

} // namespace

KWinFocus::KWinFocus(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // One object per instance, so that two keyboards on one connection stay apart.
    m_objectPath = QStringLiteral("/org/example/quillet/KWinFocus%1").arg(++s_objects);
    m_pluginName = QStringLiteral("quillet-focus-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(s_objects);
}

KWinFocus::~KWinFocus()
{
    if (!m_started)
        return;
    m_bus.unregisterObject(m_objectPath);
    QDBusMessage unload = QDBusMessage::createMethodCall(KWinService, QStringLiteral("/Scripting"),
                                                         QStringLiteral("org.kde.kwin.Scripting"),
                                                         QStringLiteral("unloadScript"));
    unload.setArguments({m_pluginName});
    m_bus.send(unload);
}

void KWinFocus::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_bus.registerObject(m_objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        qCWarning(lcPlatform) << "No focused window from KWin: cannot register" << m_objectPath;
        return;
    }
    m_script = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                QStringLiteral("/quillet-focus-XXXXXX.js"));
    if (!m_script->open()) {
        qCWarning(lcPlatform) << "No focused window from KWin: no script file";
        return;
    }
    m_script->write(QString::fromUtf8(ScriptText).arg(m_bus.baseService(), m_objectPath).toUtf8());
    m_script->flush();

    QDBusMessage load = QDBusMessage::createMethodCall(KWinService, QStringLiteral("/Scripting"),
                                                       QStringLiteral("org.kde.kwin.Scripting"),
                                                       QStringLiteral("loadScript"));
    load.setArguments({m_script->fileName(), m_pluginName});
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(load), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<int> reply = *w;
        m_kwin = reply.reply().service();
        if (reply.isError() || reply.value() < 0) {
            qCWarning(lcPlatform).noquote()
                << "No focused window from KWin: loading the script failed:"
                << (reply.isError() ? reply.error().message() : QStringLiteral("refused"));
            return;
        }
        run(reply.value());
    });
}

void KWinFocus::run(int scriptId)
{
    // KWin 5 puts a loaded script at /<id>, KWin 6 at /Scripting/Script<id>.
    const auto call = [this](const QString &path) {
        return m_bus.asyncCall(QDBusMessage::createMethodCall(
            KWinService, path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run")));
    };
    auto *watcher = new QDBusPendingCallWatcher(call(QStringLiteral("/%1").arg(scriptId)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, call, scriptId](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                if (!w->isError())
                    return;
                auto *again = new QDBusPendingCallWatcher(
                    call(QStringLiteral("/Scripting/Script%1").arg(scriptId)), this);
                connect(again, &QDBusPendingCallWatcher::finished, this,
                        [](QDBusPendingCallWatcher *w2) {
                            w2->deleteLater();
                            if (w2->isError()) {
                                qCWarning(lcPlatform).noquote()
                                    << "No focused window from KWin: running the script failed:"
                                    << w2->error().message();
                            }
                        });
            });
}

quint32 KWinFocus::idOf(const QString &internalId)
{
    const QByteArray hash = QCryptographicHash::hash(internalId.toUtf8(), QCryptographicHash::Sha1);
    const quint32 id = (quint32(quint8(hash[0])) << 24) | (quint32(quint8(hash[1])) << 16) |
                       (quint32(quint8(hash[2])) << 8) | quint32(quint8(hash[3]));
    return id == 0 ? 1 : id;
}

void KWinFocus::windowActivated(const QString &resourceName, const QString &resourceClass,
                                const QString &internalId, const QString &x11Id, const QString &pid)
{
    if (calledFromDBus() && (m_kwin.isEmpty() || message().service() != m_kwin)) {
        qCWarning(lcPlatform).noquote()
            << "KWin's focus: ignored a report from" << message().service() << "(not KWin)";
        return;
    }
    FocusedWindow window;
    if (!internalId.isEmpty()) {
        bool isX11 = false;
        const quint32 x11Window = x11Id.toUInt(&isX11);
        isX11 = isX11 && x11Window != 0;
        window.kind = pid.toLongLong() == QCoreApplication::applicationPid()
                          ? FocusedWindow::Kind::Own
                          : FocusedWindow::Kind::Other;
        if (isX11) {
            window.instanceName = resourceName;
            window.className = resourceClass;
            window.id = x11Window;
        } else {
            // A Wayland window has an app id alone.
            window.instanceName = resourceClass;
            window.className = resourceClass;
            window.id = idOf(internalId);
        }
    }
    m_window = window;
    emit focusChanged();
}
