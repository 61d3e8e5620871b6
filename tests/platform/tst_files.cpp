// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Under AddressSanitizer a failed allocation ends the program unless the allocator may
// return null; the test of a failed allocation needs it to behave as the C library does.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failing QVERIFY or QCOMPARE returns from this helper only. The failure is still recorded,
    // but the calling test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A bound Unix socket leaves a socket file behind; it stays after the descriptor closes.
bool makeSocketFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    // The check is >= rather than > because address was zero-filled. A name shorter than sun_path
    // keeps at least one trailing zero byte after the copy, and a name that fills it would lose
    // that byte.
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Binding creates the socket file at the path. Closing the descriptor afterwards leaves that
    // file in place, which is all the fixture needs.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// Qt Test runs these slots in the order they are declared. Each xxx_data slot supplies the rows
// that the slot of the same name reads with QFETCH.
class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void existsAndAttributes_data();
    void existsAndAttributes();
    void readOnlyAttribute();

    void makeFolder();

    void listFiles_data();
    void listFiles();
    void listFilesOfMissingFolder();
    void listedNamesKeepTheirBytes();

    void readWholeFile();
    void readWholeFileFailures_data();
    void readWholeFileFailures();
    void permissionDenied();
    void sizeLimit_data();
    void sizeLimit();
    void fileWithoutAKnownSize();
    void failedAllocationIsAFailure();

    void copyToNewFile();
    void copyToTakenName_data();
    void copyToTakenName();
    void copyFailures_data();
    void copyFailures();

private:
    // One temporary folder shared by every slot, filled once by initTestCase and deleted with the
    // object. Tests that add entries here mostly remove them again, so the listing rows see only
    // the entries made in initTestCase.
    QTemporaryDir m_dir;
    // Every name is resolved inside m_dir. The const char* overload reads its argument as UTF-8,
    // so literals such as "a.xml" need no QString wrapping.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString path(const char *name) const { return path(QString::fromUtf8(name)); }
};

// One folder with every kind of entry the services must tell apart.
void TestFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeBytes(path("a.xml"), "<XML/>");
    writeBytes(path("B.XML"), "");
    writeBytes(path("c.Xml"), "c");
    writeBytes(path("notes.txt"), "t");
    writeBytes(path("a.xml.bak"), "b");
    writeBytes(path("x.xmlx"), "x");
    writeBytes(path("noext"), "n");
    writeBytes(path(".hidden.xml"), "h");
    writeBytes(path("blank name.xml"), "bl");
    QVERIFY(QDir().mkdir(path("folder.xml")));
    QVERIFY(QDir().mkdir(path(".dotfolder")));
    // Only the FIFO's node is created here. Nothing ever opens it for writing, so any read that
    // waited on it would hang.
    QVERIFY(::mkfifo(QFile::encodeName(path("pipe.xml")).constData(), 0600) == 0);
    QVERIFY(makeSocketFile(path("socket.xml")));
    QVERIFY(QFile::link(path("a.xml"), path("link.xml")));
    QVERIFY(QFile::link(path("folder.xml"), path("dirlink.xml")));
    // The link points at gone.xml, which is never created. It is the dangling entry that both
    // exists and readWholeFile must report as absent.
    QVERIFY(QFile::link(path("gone.xml"), path("dangling.xml")));
    QVERIFY(QFile::link(path("pipe.xml"), path("pipelink.xml")));
}

void TestFiles::existsAndAttributes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    // -1 stands for "nothing at this path", which is different from 0, the attributes of an
    // ordinary file.
    QTest::addColumn<int>("attributes");

    // Only "a folder or not" is asked for: a file, a FIFO or a socket is no folder.
    const int file = 0;
    const int folder = Files::FILE_ATTRIBUTE_DIRECTORY;
    QTest::newRow("file") << "a.xml" << true << file;
    QTest::newRow("empty file") << "B.XML" << true << file;
    QTest::newRow("folder") << "folder.xml" << true << folder;
    QTest::newRow("folder with separator") << "folder.xml/" << true << folder;
    // Names starting with a dot count as absent for exists, yet attributes still reports whether
    // they are folders. The same split applies to the FIFO and the socket.
    QTest::newRow("hidden file") << ".hidden.xml" << false << file;
    QTest::newRow("hidden folder") << ".dotfolder" << false << folder;
    QTest::newRow("fifo") << "pipe.xml" << false << file;
    QTest::newRow("socket") << "socket.xml" << false << file;
    QTest::newRow("link to file") << "link.xml" << true << file;
    QTest::newRow("link to folder") << "dirlink.xml" << true << folder;
    // A link is judged by what it points to. The dangling one points at nothing, so it gets -1,
    // the same as a missing name.
    QTest::newRow("dangling link") << "dangling.xml" << false << -1;
    QTest::newRow("missing") << "missing.xml" << false << -1;
    QTest::newRow("inside a file") << "a.xml/x" << false << -1;
    QTest::newRow("dot names a folder") << "folder.xml/." << true << folder;
}

void TestFiles::existsAndAttributes()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(int, attributes);
    QCOMPARE(Files::exists(path(name)), exists);
    QCOMPARE(Files::attributes(path(name)), attributes);
}

void TestFiles::readOnlyAttribute()
{
    // /dev/null is a character device. It is not a folder, so its attributes are 0, and it is not
    // an ordinary file, so exists rejects it.
    QCOMPARE(Files::attributes(QStringLiteral("/dev/null")), 0);
    QVERIFY(!Files::exists(QStringLiteral("/dev/null")));

    // A read-only file exists as any other; a read-only folder is a folder.
    const QString file = path("readonly.txt");
    writeBytes(file, "r");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    QCOMPARE(Files::attributes(file), 0);
    QVERIFY(Files::exists(file));
    QVERIFY(QFile::remove(file));
    const QString folder = path("readonly folder");
    QVERIFY(QDir().mkdir(folder));
    // Mode 0500 is set on the folder. Write access is given back on the next lines before rmdir.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(Files::fileKind(folder), FileKind::Folder);
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().rmdir(folder));
}

void TestFiles::makeFolder()
{
    const QString folder = path("Local PADs");
    QVERIFY(Files::makeFolder(folder));
    QCOMPARE(Files::attributes(folder), int(Files::FILE_ATTRIBUTE_DIRECTORY));
    // makeFolder fails on a name that already exists instead of treating it as done. The fileKind
    // check then confirms that the file which took the name was left alone.
    QVERIFY(!Files::makeFolder(folder));            // taken by itself
    QVERIFY(!Files::makeFolder(path("notes.txt"))); // taken by a file
    QCOMPARE(Files::fileKind(path("notes.txt")), FileKind::Other);
    // The folder is not created recursively. The missing parent makes the call fail, and the next
    // line shows that no part of that path was made.
    QVERIFY(!Files::makeFolder(path("no/such/parent")));
    QVERIFY(!QFileInfo::exists(path("no")));
    QVERIFY(!Files::makeFolder(QString()));
    QVERIFY(QDir().rmdir(folder));
}

void TestFiles::listFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    // The list is written in QStringList::sort's case-sensitive order, so "B.XML" comes before
    // "a.xml" because capital letters have lower codes. The folder, FIFO, socket, dangling and
    // hidden names and "x.xmlx" do not appear, but link.xml does because it points at a file.
    const QStringList xml = {QStringLiteral("B.XML"), QStringLiteral("a.xml"),
                             QStringLiteral("blank name.xml"), QStringLiteral("c.Xml"),
                             QStringLiteral("link.xml")};
    QTest::newRow("*.xml") << "*.xml" << xml;
    QTest::newRow("*.XML") << "*.XML" << xml;
    // '?' stands for exactly one character, so the only names it matches are the three one-letter
    // names before ".xml".
    QTest::newRow("question mark")
        << "?.xml"
        << QStringList{QStringLiteral("B.XML"), QStringLiteral("a.xml"), QStringLiteral("c.Xml")};
    QTest::newRow("exact name, other case")
        << "NOTES.TXT" << QStringList{QStringLiteral("notes.txt")};
    QTest::newRow("star in the middle") << "a*bak" << QStringList{QStringLiteral("a.xml.bak")};
    QTest::newRow("no match") << "*.pad" << QStringList{};
}

void TestFiles::listFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    const std::optional<QList<FileName>> names = Files::listFiles(m_dir.path(), pattern);
    QVERIFY(names.has_value());
    QStringList shown;
    for (const FileName &name : *names) {
        // Every name in this folder is valid UTF-8, so the bytes that open each file must equal
        // the encoded form of the name shown.
        QCOMPARE(name.native, QFile::encodeName(name.shown));
        shown.append(name.shown);
    }
    shown.sort();
    QCOMPARE(shown, expected);
}

void TestFiles::listFilesOfMissingFolder()
{
    const QString xml = QStringLiteral("*.xml");
    QVERIFY(!Files::listFiles(path("missing"), xml).has_value());
    // A path that is a file or a FIFO gives no list, just as a missing folder does. Only a real
    // folder gives a value, even when it is empty, as the next lines show.
    QVERIFY(!Files::listFiles(path("a.xml"), xml).has_value());
    QVERIFY(!Files::listFiles(path("pipe.xml"), xml).has_value());
    const std::optional<QList<FileName>> empty =
        Files::listFiles(path("folder.xml"), QStringLiteral("*"));
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
}

// Names that are not UTF-8 (from a Windows archive) show decoded as Windows-1252 and keep
// the bytes that open them; UTF-8 names show as they are.
void TestFiles::listedNamesKeepTheirBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QList<FileName> expected = {
        {"caf\xe9.xml", QStringLiteral("caf\u00e9.xml")},
        {"\x93quoted\x94.XML", QStringLiteral("\u201cquoted\u201d.XML")},
        {"\xc3\x89t\xc3\xa9.xml", QStringLiteral("\u00c9t\u00e9.xml")},
        // Cut short in the middle of a UTF-8 sequence: every byte still shows.
        {"half\xc3.xml", QStringLiteral("half\u00c3.xml")},
    };
    for (const FileName &name : expected) {
        const QByteArray file = folder + '/' + name.native;
        // O_EXCL makes the open fail if the name already exists. Each file holds its own raw name
        // as content, so a later read shows exactly which file was opened.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY2(fd >= 0, file.constData());
        QCOMPARE(::write(fd, name.native.constData(), size_t(name.native.size())),
                 ssize_t(name.native.size()));
        ::close(fd);
    }
    // Matched on the shown form; a name that is not UTF-8 does not hide the extension.
    const QByteArray other = folder + "/caf\xe9.txt";
    QVERIFY(::close(::open(other.constData(), O_WRONLY | O_CREAT, 0600)) == 0);

    std::optional<QList<FileName>> names = Files::listFiles(dir.path(), QStringLiteral("*.xml"));
    QVERIFY(names.has_value());
    // The listing order is not relied on, so both lists are sorted by raw bytes before they are
    // compared.
    std::sort(names->begin(), names->end(),
              [](const FileName &a, const FileName &b) { return a.native < b.native; });
    QList<FileName> sorted = expected;
    std::sort(sorted.begin(), sorted.end(),
              [](const FileName &a, const FileName &b) { return a.native < b.native; });
    QCOMPARE(*names, sorted);
    // The bytes open the file; the shown form of an undecodable name would not.
    for (const FileName &name : *names) {
        // This call passes a byte path rather than a QString. It reaches names that no QString
        // encoding would turn back into the same bytes.
        const ReadResult read = Files::readWholeFile(folder + '/' + name.native);
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, name.native);
    }
    QCOMPARE(Files::readWholeFile(dir.filePath(QStringLiteral("caf\u00e9.xml"))).failure,
             ReadFailure::NotFound);

    // QTemporaryDir cannot remove names it cannot spell.
    for (const FileName &name : expected)
        QCOMPARE(::unlink(QByteArray(folder + '/' + name.native).constData()), 0);
    QCOMPARE(::unlink(other.constData()), 0);
}

void TestFiles::readWholeFile()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 7 + i / 256));
    const QString file = path("big.bin");
    writeBytes(file, bytes);
    const ReadResult read = Files::readWholeFile(file);
    QCOMPARE(read.failure, ReadFailure::None);
    QCOMPARE(read.bytes, bytes);
    // Read into one allocation of the file's size, never grown on the way.
    QCOMPARE(read.bytes.capacity(), bytes.size());
    QVERIFY(QFile::remove(file));

    // An empty file reads as ok with no bytes. The empty result alone cannot tell an empty file
    // from a failed read, which is why the ok() check follows.
    QCOMPARE(Files::readWholeFile(path("B.XML")).bytes, QByteArray());
    QVERIFY(Files::readWholeFile(path("B.XML")).ok());
    QCOMPARE(Files::readWholeFile(path("link.xml")).bytes, QByteArray("<XML/>"));
}

// None of these may block: the FIFO has no writer, the device never ends.
void TestFiles::readWholeFileFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<ReadFailure>("failure");
    QTest::newRow("fifo") << path("pipe.xml") << ReadFailure::NotRegularFile;
    QTest::newRow("link to fifo") << path("pipelink.xml") << ReadFailure::NotRegularFile;
    QTest::newRow("socket") << path("socket.xml") << ReadFailure::NotRegularFile;
    QTest::newRow("folder") << path("folder.xml") << ReadFailure::NotRegularFile;
    QTest::newRow("missing") << path("missing.xml") << ReadFailure::NotFound;
    QTest::newRow("dangling link") << path("dangling.xml") << ReadFailure::NotFound;
    QTest::newRow("inside a file") << path("a.xml/x") << ReadFailure::NotFound;
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << ReadFailure::NotRegularFile;
    // An empty path is reported as NotFound, not as a separate kind of failure.
    QTest::newRow("empty path") << QString() << ReadFailure::NotFound;
}

void TestFiles::readWholeFileFailures()
{
    QFETCH(QString, target);
    QFETCH(ReadFailure, failure);
    const ReadResult read = Files::readWholeFile(target);
    QCOMPARE(read.failure, failure);
    // Each failure comes with an empty buffer, not with part of a file.
    QVERIFY(read.bytes.isEmpty());
}

// The superuser reads whatever the modes say, so as root the check runs in a child that
// has given up its rights.
void TestFiles::permissionDenied()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ExeOther));
    const QString file = dir.filePath(QStringLiteral("locked.xml"));
    writeBytes(file, "<XML/>");
    QVERIFY(QFile::setPermissions(file, {}));
    if (::geteuid() != 0) {
        QCOMPARE(Files::readWholeFile(file).failure, ReadFailure::PermissionDenied);
        return;
    }
    // Exit codes tell the parent what happened: 0 means the expected PermissionDenied, 1 means
    // some other result, and 2 means the rights could not be dropped, which leads to a skip.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const uid_t nobody = 65534;
        // The order matters: groups and gid must be changed before setuid, because after setuid
        // the process can no longer change them. _exit leaves the parent's copy of the test state
        // alone.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        ::_exit(Files::readWholeFile(file).failure == ReadFailure::PermissionDenied ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("cannot give up the superuser's rights here");
    QCOMPARE(WEXITSTATUS(status), 0);
}

// Sparse files: their size costs no disk, and a file read despite the limit would take
// long and fill the memory.
void TestFiles::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<ReadFailure>("failure");
    QTest::newRow("at the limit") << qint64(4096) << qint64(4096) << ReadFailure::None;
    QTest::newRow("one byte over") << qint64(4097) << qint64(4096) << ReadFailure::TooLarge;
    QTest::newRow("empty, limit 0") << qint64(0) << qint64(0) << ReadFailure::None;
    // A file of 1 << 40 bytes against a limit of 16 << 20 (16 MiB) must be refused from its size
    // alone. Reading it would need a terabyte of memory.
    QTest::newRow("a terabyte") << (qint64(1) << 40) << qint64(16 << 20) << ReadFailure::TooLarge;
}

void TestFiles::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(qint64, limit);
    QFETCH(ReadFailure, failure);
    const QString file = path("sparse.xml");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.resize(size));
    }
    const ReadResult read = Files::readWholeFile(file, limit);
    // The file is removed before the comparisons, so a failed row does not leave sparse.xml behind
    // for the next row.
    QVERIFY(QFile::remove(file));
    QCOMPARE(read.failure, failure);
    // The expected bytes are built only when the read is meant to succeed, so the terabyte row
    // never allocates.
    QCOMPARE(read.bytes, failure == ReadFailure::None ? QByteArray(size, '\0') : QByteArray());
}

// Files of the kernel's own report no size; they are read to their end all the same.
void TestFiles::fileWithoutAKnownSize()
{
    const QString status = QStringLiteral("/proc/self/status");
    if (QFileInfo(status).size() != 0)
        QSKIP("/proc reports a size here");
    const ReadResult read = Files::readWholeFile(status);
    QVERIFY(read.ok());
    QVERIFY(read.bytes.contains("VmSize:"));
    // /proc reports a size of 0 here, so the limit of 10 can only be enforced by counting the
    // bytes as they are read.
    QCOMPARE(Files::readWholeFile(status, 10).failure, ReadFailure::TooLarge);
}

// Address space limited to what the process has plus 256 MB: reading a 1 GB file (no
// size limit asked) cannot get its memory. The failure must come back as a result.
void TestFiles::failedAllocationIsAFailure()
{
    const QString file = path("huge.bin");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.resize(qint64(1) << 30));
    }
    qint64 vmKiB = -1;
    for (const QByteArray &line :
         Files::readWholeFile(QStringLiteral("/proc/self/status")).bytes.split('\n')) {
        if (line.startsWith("VmSize:"))
            vmKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
    }
    QVERIFY(vmKiB > 0);

    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // With VmSize at 200000 KiB, the limit becomes 204,800,000 + 268,435,456 = 473,235,456 bytes,
    // which is well short of the 1,073,741,824 bytes the file needs.
    tight.rlim_cur = rlim_t(vmKiB * 1024 + (qint64(256) << 20));
    // If a soft limit below the planned one is already in force, setting the planned one would
    // raise it, so the test skips instead.
    if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < tight.rlim_cur)
        QSKIP("the address space is limited already");
    QCOMPARE(::setrlimit(RLIMIT_AS, &tight), 0);
    const ReadResult read = Files::readWholeFile(file);
    // The old limit is restored before any check that could fail and return early, so later slots
    // keep their full address space.
    QCOMPARE(::setrlimit(RLIMIT_AS, &old), 0);
    QVERIFY(QFile::remove(file));
    QCOMPARE(read.failure, ReadFailure::OutOfMemory);
    QVERIFY(read.bytes.isEmpty());
}

// Everything in folder, hidden names included.
QStringList allEntries(const QString &folder)
{
    // The result is sorted by name and includes hidden names, so a leftover temporary file would
    // make a comparison against an exact list fail.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void TestFiles::copyToNewFile()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 13 + i / 256));
    writeBytes(path(u"source.bin"_qs), bytes);
    const QString into = path(u"copies"_qs);
    QVERIFY(QDir().mkpath(into));

    const CopyOutcome outcome = Files::copyToNewFile(path(u"source.bin"_qs), into + u"/new.xml"_qs);
    QCOMPARE(outcome.result, CopyOutcome::Result::Copied);
    QVERIFY(outcome.reason.isEmpty());
    QCOMPARE(Files::readWholeFile(into + u"/new.xml"_qs).bytes, QByteArray(bytes));
    // Through a link the file is copied, not the link; no temporary file stays behind.
    QCOMPARE(Files::copyToNewFile(path(u"link.xml"_qs), into + u"/linked.xml"_qs).result,
             CopyOutcome::Result::Copied);
    QCOMPARE(Files::readWholeFile(into + u"/linked.xml"_qs).bytes, QByteArray("<XML/>"));
    QVERIFY(!QFileInfo(into + u"/linked.xml"_qs).isSymLink());
    QCOMPARE(allEntries(into), (QStringList{u"linked.xml"_qs, u"new.xml"_qs}));

    // A new file's mode: readable and writable as the umask allows, like any other.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(into + u"/new.xml"_qs).constData(), &st), 0);
    // With a umask of 022, the new file's mode must be 0644.
    QCOMPARE(st.st_mode & 0777, 0666 & ~mask);
    QVERIFY(QDir(into).removeRecursively());
    QVERIFY(QFile::remove(path(u"source.bin"_qs)));
}

void TestFiles::copyToTakenName_data()
{
    QTest::addColumn<QString>("taken");
    QTest::newRow("file") << "file";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("dangling link") << "dangling";
}

void TestFiles::copyToTakenName()
{
    QFETCH(QString, taken);
    const QString into = path(u"taken-"_qs + taken);
    QVERIFY(QDir().mkpath(into));
    const QString target = into + u"/a.xml"_qs;
    if (taken == QLatin1String("file"))
        writeBytes(target, "old text");
    else if (taken == QLatin1String("empty"))
        writeBytes(target, "");
    else if (taken == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));
    else
        QVERIFY(QFile::link(into + u"/nowhere.xml"_qs, target));
    const QStringList before = allEntries(into);

    // A dangling link also counts as a taken name. The unchanged entry list shows that the copy
    // did not write through it and create nowhere.xml.
    QCOMPARE(Files::copyToNewFile(path(u"a.xml"_qs), target).result, CopyOutcome::Result::Taken);
    // Nothing replaced, nothing left over.
    QCOMPARE(allEntries(into), before);
    if (taken == QLatin1String("file"))
        QCOMPARE(Files::readWholeFile(target).bytes, QByteArray("old text"));
    if (taken == QLatin1String("empty")) {
        const ReadResult empty = Files::readWholeFile(target);
        QVERIFY(empty.ok());
        // The empty file must still read as ok with no bytes, showing that it was neither removed
        // nor written to.
        QCOMPARE(empty.bytes, QByteArray(""));
    }
    if (taken == QLatin1String("dangling"))
        QVERIFY(QFileInfo(target).isSymLink());
    QVERIFY(QDir(into).removeRecursively());
}

// None may block or leave a file behind; each says why.
void TestFiles::copyFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // Every row uses the same folder, and it is never removed, so it has to stay empty across all
    // rows.
    const QString into = path(u"failures"_qs);
    QTest::newRow("fifo") << path(u"pipe.xml"_qs) << QString(into + u"/a.xml"_qs);
    QTest::newRow("folder") << path(u"folder.xml"_qs) << QString(into + u"/a.xml"_qs);
    QTest::newRow("missing") << path(u"missing.xml"_qs) << QString(into + u"/a.xml"_qs);
    QTest::newRow("device") << QStringLiteral("/dev/zero") << QString(into + u"/a.xml"_qs);
    QTest::newRow("no such target folder")
        << path(u"a.xml"_qs) << QString(into + u"/none/a.xml"_qs);
    QTest::newRow("empty source") << QString() << QString(into + u"/a.xml"_qs);
}

void TestFiles::copyFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    const QString into = path(u"failures"_qs);
    QVERIFY(QDir().mkpath(into));
    const CopyOutcome outcome = Files::copyToNewFile(source, target);
    QCOMPARE(outcome.result, CopyOutcome::Result::Failed);
    QVERIFY(!outcome.reason.isEmpty());
    // An empty folder after each row shows that no partial or temporary file was left behind,
    // whichever way the copy failed.
    QCOMPARE(allEntries(into), QStringList());
}

// The test runs without creating any Qt application object.
QTEST_APPLESS_MAIN(TestFiles)
#include "tst_files.moc"
