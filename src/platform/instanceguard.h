#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running copy per program folder and user. The guard holds a lock file in the
// user's runtime folder, named from the program folder, for as long as it lives. A copy
// that was killed leaves a stale lock that the next start takes over.
class InstanceGuard
{
public:
    // lockFolder empty: the user's runtime folder.
    explicit InstanceGuard(const QString &programFolder, const QString &lockFolder = QString());
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

    // Tries once to take the lock; later calls answer the same. True when another copy
    // holds it.
    bool previousInstance();

    QString lockFilePath() const;

private:
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_decided = false;
    bool m_other = false;
};
