// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;

// The window that has the keyboard focus under KWin, which tells no client: a KWin script,
// loaded through org.kde.KWin /Scripting, reports the active window to an object of ours on
// the session bus each time it changes (workspace.clientActivated), and once when it starts.
// The last report is kept, so that asking never waits.
//
// Any program on the session bus could call the object: only KWin's reports count, from the
// connection that answered the script's loading (the one that owns org.kde.KWin).
class KWinFocus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.example.quillet.KWinFocus")

public:
    explicit KWinFocus(const QDBusConnection &bus, QObject *parent = nullptr);
    // Unloads the script.
    ~KWinFocus() override;

    // Loads and runs the script, once; the first report follows a little later.
    void start();
    // The last window reported: None before the first report. A Wayland window carries its
    // app id as both names of its class and an id made from KWin's id of it; an X11 one
    // (through XWayland) its WM_CLASS as KWin has it and its X window id. Own: a window of
    // this process.
    FocusedWindow focusedWindow() const { return m_window; }

    // The id a Wayland window gets from KWin's id of it (a UUID): never 0.
    static quint32 idOf(const QString &internalId);
    // Where the script reports to, on the bus.
    QString objectPath() const { return m_objectPath; }

signals:
    // Another window took the focus (or the first report came).
    void focusChanged();

public slots:
    // Called by the script: the active window's resource name and class, KWin's id of it,
    // its X window id ("" or "undefined" for a Wayland window) and its process id; all
    // empty when no window is active. Strings, since the script's numbers are doubles.
    Q_SCRIPTABLE void windowActivated(const QString &resourceName, const QString &resourceClass,
                                      const QString &internalId, const QString &x11Id,
                                      const QString &pid);

private:
    void run(int scriptId);

    QDBusConnection m_bus;
    QString m_objectPath;
    QString m_pluginName;
    std::unique_ptr<QTemporaryFile> m_script;
    bool m_started = false;
    // KWin's unique name on the bus, from its answer to loadScript.
    QString m_kwin;
    FocusedWindow m_window;
};
