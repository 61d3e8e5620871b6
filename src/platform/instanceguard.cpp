// SPDX-License-Identifier: MIT
#include "platform/instanceguard.h"

#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

const QString InstanceGuard::LockFileName = QStringLiteral(".quillet.lock");

namespace {

// The settings folder as one spelling, its real bytes: links and "." / ".." resolved.
QByteArray canonicalFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    char *real = ::realpath(native.constData(), nullptr);
    if (!real)
        return QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    QByteArray canonical(real);
    ::free(real);
    return canonical;
}

// The user's own runtime folder at its fixed place, when the system made one: it is
// private to the user and emptied at log-out, like the locks it holds.
QString userFixedFolder()
{
    QString runtime = QStringLiteral("/run/user/%1").arg(::getuid());
    struct stat st;
    const QByteArray native = QFile::encodeName(runtime);
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) == 0)
        return runtime;
    return {};
}

} // namespace

InstanceGuard::InstanceGuard(const QString &settingsFolder, const QString &fallbackFolder)
    : m_settingsFolder(settingsFolder), m_fallbackFolder(fallbackFolder),
      m_lockPath(QDir(settingsFolder).filePath(LockFileName))
{}

InstanceGuard::~InstanceGuard() = default;

InstanceGuard::Attempt InstanceGuard::tryLock(const QString &path)
{
    m_lockPath = path;
    m_lock = std::make_unique<QLockFile>(path);
    // A lock is stale only when its holder is gone; a running copy keeps it however long
    // it runs.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Attempt::Taken;
    return m_lock->error() == QLockFile::LockFailedError ? Attempt::HeldByOther : Attempt::Unusable;
}

bool InstanceGuard::previousInstance()
{
    if (m_decided)
        return m_other;
    m_decided = true;

    Attempt attempt = tryLock(QDir(m_settingsFolder).filePath(LockFileName));
    if (attempt == Attempt::Unusable) {
        const QByteArray hash =
            QCryptographicHash::hash(canonicalFolder(m_settingsFolder), QCryptographicHash::Sha1)
                .toHex();
        QString folder = m_fallbackFolder.isEmpty() ? userFixedFolder() : m_fallbackFolder;
        QString name = QStringLiteral("quillet-%1.lock").arg(QString::fromLatin1(hash));
        if (folder.isEmpty()) {
            // The temporary folder is shared by all users, whose copies must not block
            // each other.
            folder = QStringLiteral("/tmp");
            name =
                QStringLiteral("quillet-%1-%2.lock").arg(::getuid()).arg(QString::fromLatin1(hash));
        }
        attempt = tryLock(QDir(folder).filePath(name));
    }
    // Only a lock held by a live copy refuses the start. When no lock can be made at all,
    // the program runs rather than refusing for nothing.
    m_other = attempt == Attempt::HeldByOther;
    if (attempt == Attempt::Unusable)
        qCWarning(lcPlatform) << "single-instance lock" << m_lockPath
                              << "could not be taken; running without it";
    return m_other;
}

QString InstanceGuard::lockFilePath() const
{
    return m_lockPath;
}
