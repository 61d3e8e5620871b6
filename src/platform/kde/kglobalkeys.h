// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QDBusConnection>
#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QString>

// Global keys through KDE's shortcut service (org.kde.kglobalaccel, inside KWin on Plasma's
// Wayland session): each key becomes a shortcut of an action of the component "quillet",
// whose presses come back as the component's globalShortcutPressed signal, whichever
// window has the focus.
class KGlobalKeys : public QObject
{
    Q_OBJECT

public:
    explicit KGlobalKeys(const QDBusConnection &bus, QObject *parent = nullptr);
    ~KGlobalKeys() override;

    // Registers an action for key and sets key as its shortcut. Waits for the service's
    // answer (a call of a millisecond or two, bounded by a short timeout): Taken when it set
    // another shortcut or none, since another component has the key.
    KeyGrab grab(QKeyCombination key);
    // Removes every action registered here, which gives their keys back.
    void ungrabAll();

signals:
    void pressed(QKeyCombination key);

private slots:
    void onShortcutPressed(const QString &component, const QString &action, qlonglong timestamp);

private:
    QStringList actionId(const QString &action) const;
    bool listen();

    QDBusConnection m_bus;
    QString m_componentPath; // where the component's signal comes from, once known
    QHash<QString, QKeyCombination> m_actions;
};
