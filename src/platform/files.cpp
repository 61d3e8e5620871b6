// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include "platform/windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <new>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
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

// A temporary file that no writer holds and that is at least this old was left by a save
// that was killed. A live writer locks its file the moment it has made it, so the age only
// covers that moment.
constexpr int StaleTemporarySeconds = 10;

// The folder and the name of a save's target.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0    ? QByteArrayLiteral(".")
           : slash == 0 ? QByteArrayLiteral("/")
                        : path.left(slash);
}

QByteArray baseOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// Our temporary files beside target: "." + its name + ".tmp-" + hexadecimal digits.
bool isTemporaryOf(QByteArrayView name, QByteArrayView prefix)
{
    if (!name.startsWith(prefix) || name.size() == prefix.size() ||
        name.size() > prefix.size() + 16)
        return false;
    for (const char c : name.sliced(prefix.size())) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Removes the temporary files that killed writes left beside target (named base, in folder). A
// writer that still runs holds a lock on its file from the moment it made it until the file has
// taken the target's place; a file of ours that is unlocked and older than a few seconds has no
// writer any more. Files of other users and anything else are left alone.
void removeStaleTemporariesOf(const QByteArray &folder, const QByteArray &base)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const QByteArray prefix = '.' + base + ".tmp-";
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryOf(QByteArrayView(entry->d_name), prefix))
            continue;
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            now - st.st_mtime < StaleTemporarySeconds)
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Replaces the file at target with data through a temporary file in the same folder, so
// that a crash or a full disk leaves either the old file or the new one, never a torn
// one. On failure the temporary file is removed and the old file is untouched.
bool replaceFileIn(const QByteArray &folder, const QByteArray &base,
                   const Files::SaveTarget &target, const QByteArray &data, QString *error)
{
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder + "/." + base + ".tmp-" +
               QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot make a temporary file: ") + Files::errnoText(errno);
            return false;
        }
    }
    if (fd < 0) {
        *error = QStringLiteral("no free name for a temporary file");
        return false;
    }
    // Marks the file as one that a writer still works on; see removeStaleTemporaries. A file
    // system without locks only loses that mark.
    (void)::flock(fd, LOCK_EX | LOCK_NB);

    const char *failed = nullptr;
    int failedErrno = 0;
    const auto fail = [&](const char *what) {
        failed = what;
        failedErrno = errno;
    };
    if (target.existed) {
        if (::fchmod(fd, mode_t(target.mode & 07777)) != 0)
            fail("cannot give the new file the old one's permissions");
        // Only root can hand the file back to its owner; anyone else owns what it writes.
        if (!failed && ::geteuid() == 0 && (target.owner != 0 || target.group != 0))
            (void)::fchown(fd, uid_t(target.owner), gid_t(target.group));
    }
    if (!failed && !Files::writeAll(fd, data.constData(), data.size()))
        fail("cannot write the temporary file");
    if (!failed && ::fsync(fd) != 0)
        fail("cannot flush the temporary file to disk");
    if (::close(fd) != 0 && !failed)
        fail("cannot close the temporary file");
    if (!failed && ::rename(temp.constData(), target.path.constData()) != 0)
        fail("cannot put the new file in the old one's place");
    if (failed) {
        *error = QString::fromLatin1(failed) + QStringLiteral(": ") + Files::errnoText(failedErrno);
        ::unlink(temp.constData());
        return false;
    }
    // Makes the rename itself durable. The new file is in place already, so a failure
    // here is not reported.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
    struct stat st;
    if (!statPath(nativePath(path), &st))
        return -1;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
}

FileKind fileKind(const QString &path)
{
    const int attr = attributes(path);
    if (attr < 0)
        return FileKind::None;
    // A folder counts as one whatever else it is (read-only, hidden).
    return (attr & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Other;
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
    const QRegularExpression matcher =
        QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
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
        if (matcher.match(listed.shown).hasMatch())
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

namespace Files {

std::optional<SaveTarget> saveTarget(const QString &path, QString *error)
{
    SaveTarget target;
    target.path = nativePath(path);
    if (target.path.isEmpty()) {
        *error = QStringLiteral("no file name");
        return std::nullopt;
    }
    // Saving through a link keeps the link and replaces the file it points to.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty())
            target.path = nativePath(resolved);
    }
    struct stat old;
    target.existed = ::stat(target.path.constData(), &old) == 0;
    if (!target.existed && errno != ENOENT) {
        *error = QStringLiteral("cannot look at the file: ") + errnoText(errno);
        return std::nullopt;
    }
    if (!target.existed)
        return target;
    // Never replace a folder or a device.
    if (!S_ISREG(old.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    // The new file takes the old one's place by a rename, which the folder allows even
    // where the file itself may not be written: a read-only file, or another user's, must
    // fail as writing it in place would.
    if (!(old.st_mode & S_IWUSR) || ::access(target.path.constData(), W_OK) != 0) {
        *error = QStringLiteral("the file is read-only or not ours to write");
        return std::nullopt;
    }
    target.mode = old.st_mode;
    target.owner = old.st_uid;
    target.group = old.st_gid;
    return target;
}

void removeStaleTemporaries(const SaveTarget &target)
{
    removeStaleTemporariesOf(folderOf(target.path), baseOf(target.path));
}

bool replaceFile(const SaveTarget &target, const QByteArray &data, QString *error)
{
    return replaceFileIn(folderOf(target.path), baseOf(target.path), target, data, error);
}

bool saveFile(const QString &path, const QByteArray &data, QString *error)
{
    const std::optional<SaveTarget> target = saveTarget(path, error);
    if (!target)
        return false;
    removeStaleTemporaries(*target);
    return replaceFile(*target, data, error);
}

} // namespace Files
