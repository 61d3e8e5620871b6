// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The last component of path, trailing separators ignored.
QByteArrayView lastName(QByteArrayView path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.sliced(slash + 1);
}

// A dot file, as the desktop hides it. "." and ".." name a folder, not a dot file.
bool isHiddenName(QByteArrayView name)
{
    return name.startsWith('.') && name != "." && name != "..";
}

// Pipes, sockets and devices play the part of system files: the program must never list
// or open them (opening a FIFO would wait for a writer).
bool isSystemType(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

bool statPath(const QByteArray &path, struct stat *st)
{
    return !path.isEmpty() && ::stat(path.constData(), st) == 0;
}

// '*' matches any run of characters and '?' one character; everything else stands for
// itself, letters matched without regard to case.
bool wildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// As on the desktop this stands in for, "name.*" also matches "name" (so "*.*" matches
// every name).
bool patternMatch(QStringView name, QStringView pattern)
{
    if (wildcardMatch(name, pattern))
        return true;
    return pattern.endsWith(u".*") && wildcardMatch(name, pattern.chopped(2));
}

} // namespace

namespace Files {

bool exists(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (!statPath(native, &st))
        return false;
    return !isHiddenName(lastName(native)) && !isSystemType(st.st_mode);
}

int attributes(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat st;
    if (!statPath(native, &st))
        return -1;
    int attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISREG(st.st_mode))
        attr |= FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        attr |= FILE_ATTRIBUTE_READONLY;
    if (isHiddenName(lastName(native)))
        attr |= FILE_ATTRIBUTE_HIDDEN;
    if (isSystemType(st.st_mode))
        attr |= FILE_ATTRIBUTE_SYSTEM;
    return attr;
}

FileKind kindOf(int attributes)
{
    if (attributes < 0)
        return FileKind::None;
    // A folder counts as one whatever else it is (read-only, archive, hidden).
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Other;
}

FileKind fileKind(const QString &path)
{
    return kindOf(attributes(path));
}

bool makeFolder(const QString &path)
{
    const QByteArray native = nativePath(path);
    return !native.isEmpty() && ::mkdir(native.constData(), 0777) == 0;
}

std::optional<QStringList> listFiles(const QString &folder, const QString &pattern)
{
    const QByteArray native = nativePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return std::nullopt;
    const int dirFd = ::dirfd(dir);
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st;
        // Follows links: a link to a regular file is listed like the file.
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString decoded = QFile::decodeName(entry->d_name);
        if (patternMatch(decoded, pattern))
            names.append(decoded);
    }
    ::closedir(dir);
    return names;
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    const QByteArray native = nativePath(path);
    // Opening a device or FIFO can have effects of its own, so the type is checked first.
    struct stat st;
    if (!statPath(native, &st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    // O_NONBLOCK: should path turn into a FIFO between any check and the open, the open
    // still returns at once; the type is checked on the open descriptor.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    if (st.st_size > 0 && st.st_size < qint64(1) << 30)
        data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        data.append(buffer, got);
    }
    ::close(fd);
    return data;
}

} // namespace Files
