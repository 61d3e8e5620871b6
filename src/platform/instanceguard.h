// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running copy per settings folder: copies that would write the same Quillet.ini
// refuse each other, whoever started them and with whatever environment. The guard holds a
// lock file in the settings folder itself for as long as it lives, so that two starts
// find the same lock however the folder was spelled or found. A copy that was killed
// leaves a stale lock that the next start takes over.
//
// When the settings folder cannot hold the lock (a read-only portable folder, say), the
// lock goes to a fixed place of the user's, named after the folder.
class InstanceGuard
{
public:
    static const QString LockFileName; // ".quillet.lock", a dot file: the listing skips it

    // fallbackFolder empty: the user's fixed place (/run/user/<uid> when it is the user's,
    // else /tmp with the user's id in the name). Neither depends on the environment.
    explicit InstanceGuard(const QString &settingsFolder,
                           const QString &fallbackFolder = QString());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Tries once to take the lock; later calls answer the same. True when another copy
    // holds it.
    bool previousInstance();

    // The lock taken or refused; before previousInstance(), the first place tried.
    QString lockFilePath() const;

private:
    enum class Attempt { Taken, HeldByOther, Unusable };
    Attempt tryLock(const QString &path);

    QString m_settingsFolder;
    QString m_fallbackFolder;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_decided = false;
    bool m_other = false;
};
