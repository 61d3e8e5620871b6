// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include "platform/windows1252.h"

#include <QFile>

#include <cerrno>
#include <new>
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

ReadResult failed(ReadFailure failure)
{
    return {QByteArray(), failure};
}

ReadFailure failureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ReadFailure::NotFound;
    case EACCES:
    case EPERM:
        return ReadFailure::PermissionDenied;
    case EISDIR:
        return ReadFailure::NotRegularFile;
    case EFBIG:
    case EOVERFLOW:
        return ReadFailure::TooLarge;
    case ENOMEM:
        return ReadFailure::OutOfMemory;
    default:
        return ReadFailure::ReadError;
    }
}

// Reads the regular file open on fd whole. Its size is checked against the limit before
// anything is read, and its bytes go into one allocation of that size.
ReadResult readOpenFile(int fd, qint64 maxSize)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failed(failureOf(errno));
    if (!S_ISREG(st.st_mode))
        return failed(ReadFailure::NotRegularFile);
    if (st.st_size > maxSize)
        return failed(ReadFailure::TooLarge);
    // Qt reports a failed allocation by throwing std::bad_alloc; it is caught here, where
    // the size is known, so that a large file costs the user a message and not the program.
    try {
        QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed(failureOf(errno));
            if (n == 0)
                break; // it shrank since
            got += n;
        }
        data.resize(got); // only ever smaller: the allocation stays
        // A file that grew since, or a virtual one that reports no size, is read on to its
        // end, within the limit.
        char more[4096];
        for (;;) {
            const ssize_t n = ::read(fd, more, sizeof more);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed(failureOf(errno));
            if (n == 0)
                break;
            if (n > maxSize - data.size())
                return failed(ReadFailure::TooLarge);
            data.append(more, n);
        }
        return {data, ReadFailure::None};
    } catch (const std::bad_alloc &) {
        return failed(ReadFailure::OutOfMemory);
    }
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

QString shownName(QByteArrayView native)
{
    return native.isValidUtf8() ? QString::fromUtf8(native) : fromWindows1252(native);
}

std::optional<QList<FileName>> listFiles(const QString &folder, const QString &pattern)
{
    const QByteArray native = nativePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return std::nullopt;
    const int dirFd = ::dirfd(dir);
    QList<FileName> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        struct stat st;
        // Follows links: a link to a regular file is listed like the file.
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The bytes are kept beside the shown form: only they open the file again.
        FileName listed{name.toByteArray(), shownName(name)};
        if (patternMatch(listed.shown, pattern))
            names.append(std::move(listed));
    }
    ::closedir(dir);
    return names;
}

ReadResult readWholeFile(const QByteArray &nativePath, qint64 maxSize)
{
    if (nativePath.isEmpty())
        return failed(ReadFailure::NotFound);
    // Opening a device or FIFO can have effects of its own, so the type is checked first.
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0)
        return failed(failureOf(errno));
    if (!S_ISREG(st.st_mode))
        return failed(ReadFailure::NotRegularFile);
    // O_NONBLOCK: should path turn into a FIFO between the check and the open, the open
    // still returns at once; the type is checked again on the open descriptor.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failed(failureOf(errno));
    ReadResult result = readOpenFile(fd, maxSize);
    ::close(fd);
    return result;
}

ReadResult readWholeFile(const QString &path, qint64 maxSize)
{
    return readWholeFile(nativePath(path), maxSize);
}

} // namespace Files
