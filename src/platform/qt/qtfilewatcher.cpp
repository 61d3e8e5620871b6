// SPDX-License-Identifier: MIT
#include "platform/qt/qtfilewatcher.h"

#include "platform/logging.h"

#include <QFile>

#include <sys/stat.h>

bool QtFileWatcher::Signature::operator==(const Signature &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

QtFileWatcher::QtFileWatcher(QObject *parent) : FileWatcher(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &QtFileWatcher::settled);
    // A report of either kind only (re)starts the settling time; what changed is read
    // from the file itself when it ends.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_settle.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { m_settle.start(); });
}

std::optional<QtFileWatcher::Signature> QtFileWatcher::signatureOf(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Signature{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

void QtFileWatcher::watchFile(const QString &path)
{
    m_settle.stop();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.isEmpty() ? QString()
                           : slash <= 0   ? QStringLiteral("/")
                                          : path.left(slash);
    // Watches that stay are kept, not removed and set anew, which would drop the notices
    // already on their way (a file just made in the folder, say).
    QStringList dropped;
    for (const QString &file : m_watcher.files()) {
        if (file != path)
            dropped.append(file);
    }
    for (const QString &dir : m_watcher.directories()) {
        if (dir != folder)
            dropped.append(dir);
    }
    if (!dropped.isEmpty())
        m_watcher.removePaths(dropped);
    m_path = path;
    m_folder = folder;
    m_seen.reset();
    if (path.isEmpty())
        return;
    if (!m_watcher.directories().contains(folder) && !m_watcher.addPath(folder))
        qCWarning(lcPlatform) << "cannot watch the folder" << folder;
    m_seen = signatureOf(path);
    if (m_seen && !m_watcher.files().contains(path) && !m_watcher.addPath(path))
        qCWarning(lcPlatform) << "cannot watch the file" << path;
}

void QtFileWatcher::settled()
{
    ++m_settledCount;
    if (m_path.isEmpty())
        return;
    // The folder's watch ends when the folder is renamed or removed; set it again should
    // the folder be back.
    if (!m_watcher.directories().contains(m_folder))
        m_watcher.addPath(m_folder);
    const std::optional<Signature> now = signatureOf(m_path);
    if (!now)
        return; // gone for now: the last text stays, and the folder tells when it is back
    if (m_seen && *m_seen == *now)
        return;
    // A watch follows the file it was set on, not its name: after a rename over it, it
    // watches the replaced file (or nothing, once that is freed). Set it on the new one.
    const bool sameFile = m_seen && m_seen->device == now->device && m_seen->inode == now->inode;
    if (!sameFile || !m_watcher.files().contains(m_path)) {
        if (m_watcher.files().contains(m_path))
            m_watcher.removePath(m_path);
        m_watcher.addPath(m_path);
    }
    m_seen = now;
    emit fileChanged();
}
