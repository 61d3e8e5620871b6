#include "platform/instanceguard.h"

#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The program folder as one spelling: links and "." / ".." resolved when it exists.
QString canonicalFolder(const QString &folder)
{
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

InstanceGuard::InstanceGuard(const QString &programFolder, const QString &lockFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(canonicalFolder(programFolder).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    QString folder = lockFolder;
    QString name = QStringLiteral("quillet-%1.lock").arg(QString::fromLatin1(hash));
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        // The temporary folder is shared by all users, whose copies must not block each
        // other.
        folder = QDir::tempPath();
        name = QStringLiteral("quillet-%1-%2.lock").arg(::getuid()).arg(QString::fromLatin1(hash));
    }
    m_lockPath = QDir(folder).filePath(name);
}

InstanceGuard::~InstanceGuard() = default;

bool InstanceGuard::previousInstance()
{
    if (m_decided)
        return m_other;
    m_decided = true;
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock is stale only when its holder is gone; a running copy keeps it however long
    // it runs.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_other = false;
        return m_other;
    }
    // Only a lock held by a live copy refuses the start. When the lock cannot be made at
    // all (no runtime folder, say), the program runs rather than refusing for nothing.
    m_other = m_lock->error() == QLockFile::LockFailedError;
    if (!m_other)
        qCWarning(lcPlatform) << "single-instance lock" << m_lockPath
                              << "could not be taken; running without it";
    return m_other;
}

QString InstanceGuard::lockFilePath() const
{
    return m_lockPath;
}
