// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include "platform/windows1252.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <new>
#include <cstdio>
#include <cstring>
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

// Closes fd, keeping errno as it was.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Gives temp the name target unless target exists; errno as link() or rename() set it.
// link() never replaces; where the file system has no hard links, renameat2() with
// RENAME_NOREPLACE does the same in one step.
bool nameWithoutReplacing(const char *temp, const char *target)
{
    if (::link(temp, target) == 0)
        return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    return ::renameat2(AT_FDCWD, temp, AT_FDCWD, target, RENAME_NOREPLACE) == 0;
}

} // namespace

namespace Files {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing would take nothing again: the disk is full.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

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

CopyOutcome copyToNewFile(const QString &source, const QString &target)
{
    const QByteArray from = nativePath(source);
    const QByteArray to = nativePath(target);
    if (from.isEmpty() || to.isEmpty())
        return {CopyOutcome::Result::Failed, QStringLiteral("no file name")};

    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0)
        return {CopyOutcome::Result::Failed, errnoText(errno)};
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return {CopyOutcome::Result::Failed, QStringLiteral("not a regular file")};
    }

    // A hidden name in the target's folder: never listed, and on the same file system, so
    // that naming it is one step. Made with O_EXCL so that it is ours alone; the mode
    // follows the user's umask as any new file does.
    const qsizetype slash = to.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : to.left(slash + 1);
    QByteArray temp;
    int out = -1;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = folder + ".quillet-add-" +
               QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return {CopyOutcome::Result::Failed, errnoText(error)};
    }

    // Copies what is left of in to out; false with errno set on failure.
    const auto copyAll = [in, out] {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (got == 0)
                return true;
            if (!writeAll(out, buffer, got))
                return false;
        }
    };
    // The data is on the disk before the name is: a crash never leaves a named, empty copy.
    bool ok = copyAll() && ::fsync(out) == 0;
    int error = ok ? 0 : errno;
    closeKeepingErrno(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    CopyOutcome outcome{CopyOutcome::Result::Copied, QString()};
    if (!ok) {
        outcome = {CopyOutcome::Result::Failed, errnoText(error)};
    } else if (!nameWithoutReplacing(temp.constData(), to.constData())) {
        outcome = errno == EEXIST ? CopyOutcome{CopyOutcome::Result::Taken, QString()}
                                  : CopyOutcome{CopyOutcome::Result::Failed, errnoText(errno)};
    }
    // After link() both names hold the copy, after a failure the temporary one alone, after
    // renameat2() it is gone already.
    ::unlink(temp.constData());
    return outcome;
}

} // namespace Files
