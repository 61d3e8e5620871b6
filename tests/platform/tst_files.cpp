#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A bound Unix socket leaves a socket file behind; it stays after the descriptor closes.
bool makeSocketFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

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

    void readWholeFile();
    void readWholeFileFailures_data();
    void readWholeFileFailures();

    void copyToNewFile();
    void copyToTakenName_data();
    void copyToTakenName();
    void copyFailures_data();
    void copyFailures();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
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
    QVERIFY(::mkfifo(QFile::encodeName(path("pipe.xml")).constData(), 0600) == 0);
    QVERIFY(makeSocketFile(path("socket.xml")));
    QVERIFY(QFile::link(path("a.xml"), path("link.xml")));
    QVERIFY(QFile::link(path("folder.xml"), path("dirlink.xml")));
    QVERIFY(QFile::link(path("gone.xml"), path("dangling.xml")));
    QVERIFY(QFile::link(path("pipe.xml"), path("pipelink.xml")));
}

void TestFiles::existsAndAttributes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("attributes");

    const int archive = Files::FILE_ATTRIBUTE_ARCHIVE;
    const int folder = Files::FILE_ATTRIBUTE_DIRECTORY;
    const int hidden = Files::FILE_ATTRIBUTE_HIDDEN;
    const int system = Files::FILE_ATTRIBUTE_SYSTEM;
    QTest::newRow("file") << "a.xml" << true << archive;
    QTest::newRow("empty file") << "B.XML" << true << archive;
    QTest::newRow("folder") << "folder.xml" << true << folder;
    QTest::newRow("folder with separator") << "folder.xml/" << true << folder;
    QTest::newRow("hidden file") << ".hidden.xml" << false << (archive | hidden);
    QTest::newRow("hidden folder") << ".dotfolder" << false << (folder | hidden);
    QTest::newRow("fifo") << "pipe.xml" << false << system;
    QTest::newRow("socket") << "socket.xml" << false << system;
    QTest::newRow("link to file") << "link.xml" << true << archive;
    QTest::newRow("link to folder") << "dirlink.xml" << true << folder;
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
    QCOMPARE(Files::attributes(QStringLiteral("/dev/null")), int(Files::FILE_ATTRIBUTE_SYSTEM));
    QVERIFY(!Files::exists(QStringLiteral("/dev/null")));

    const QString file = path("readonly.txt");
    writeBytes(file, "r");
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
    // Read-only comes from the owner's bits, also for root, who could write it anyway.
    QCOMPARE(Files::attributes(file),
             Files::FILE_ATTRIBUTE_ARCHIVE | Files::FILE_ATTRIBUTE_READONLY);
    QVERIFY(Files::exists(file));
    QVERIFY(QFile::remove(file));
}

void TestFiles::makeFolder()
{
    const QString folder = path("Local PADs");
    QVERIFY(Files::makeFolder(folder));
    QCOMPARE(Files::attributes(folder), int(Files::FILE_ATTRIBUTE_DIRECTORY));
    QVERIFY(!Files::makeFolder(folder));            // taken by itself
    QVERIFY(!Files::makeFolder(path("notes.txt"))); // taken by a file
    QCOMPARE(Files::attributes(path("notes.txt")), int(Files::FILE_ATTRIBUTE_ARCHIVE));
    QVERIFY(!Files::makeFolder(path("no/such/parent")));
    QVERIFY(!QFileInfo::exists(path("no")));
    QVERIFY(!Files::makeFolder(QString()));
    QVERIFY(QDir().rmdir(folder));
}

void TestFiles::listFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    const QStringList xml = {"B.XML", "a.xml", "blank name.xml", "c.Xml", "link.xml"};
    QTest::newRow("*.xml") << "*.xml" << xml;
    QTest::newRow("*.XML") << "*.XML" << xml;
    QTest::newRow("question mark") << "?.xml" << QStringList{"B.XML", "a.xml", "c.Xml"};
    QTest::newRow("exact name, other case") << "NOTES.TXT" << QStringList{"notes.txt"};
    QTest::newRow("star in the middle") << "a*bak" << QStringList{"a.xml.bak"};
    QTest::newRow("star dot star")
        << "*.*" << QStringList{"B.XML",    "a.xml", "a.xml.bak", "blank name.xml", "c.Xml",
                                "link.xml", "noext", "notes.txt", "x.xmlx"};
    QTest::newRow("no match") << "*.pad" << QStringList{};
    QTest::newRow("bracket is no class") << "[ab].xml" << QStringList{};
}

void TestFiles::listFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    std::optional<QStringList> names = Files::listFiles(m_dir.path(), pattern);
    QVERIFY(names.has_value());
    names->sort();
    QCOMPARE(*names, expected);
}

void TestFiles::listFilesOfMissingFolder()
{
    QVERIFY(!Files::listFiles(path("missing"), "*.xml").has_value());
    QVERIFY(!Files::listFiles(path("a.xml"), "*.xml").has_value());
    QVERIFY(!Files::listFiles(path("pipe.xml"), "*.xml").has_value());
    const std::optional<QStringList> empty = Files::listFiles(path("folder.xml"), "*");
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
}

void TestFiles::readWholeFile()
{
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 7 + i / 256));
    const QString file = path("big.bin");
    writeBytes(file, bytes);
    QCOMPARE(Files::readWholeFile(file), std::optional<QByteArray>(bytes));
    QVERIFY(QFile::remove(file));

    QCOMPARE(Files::readWholeFile(path("B.XML")), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(Files::readWholeFile(path("link.xml")), std::optional<QByteArray>("<XML/>"));
}

// None of these may block: the FIFO has no writer, the device never ends.
void TestFiles::readWholeFileFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("fifo") << path("pipe.xml");
    QTest::newRow("link to fifo") << path("pipelink.xml");
    QTest::newRow("socket") << path("socket.xml");
    QTest::newRow("folder") << path("folder.xml");
    QTest::newRow("missing") << path("missing.xml");
    QTest::newRow("dangling link") << path("dangling.xml");
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("empty path") << QString();
}

void TestFiles::readWholeFileFailures()
{
    QFETCH(QString, target);
    QVERIFY(!Files::readWholeFile(target).has_value());
}

// Everything in folder, hidden names included.
QStringList allEntries(const QString &folder)
{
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
    QCOMPARE(outcome.result, CopyOutcome::Copied);
    QVERIFY(outcome.reason.isEmpty());
    QCOMPARE(Files::readWholeFile(into + u"/new.xml"_qs), std::optional<QByteArray>(bytes));
    // Through a link the file is copied, not the link; no temporary file stays behind.
    QCOMPARE(Files::copyToNewFile(path(u"link.xml"_qs), into + u"/linked.xml"_qs).result,
             CopyOutcome::Copied);
    QCOMPARE(Files::readWholeFile(into + u"/linked.xml"_qs), std::optional<QByteArray>("<XML/>"));
    QVERIFY(!QFileInfo(into + u"/linked.xml"_qs).isSymLink());
    QCOMPARE(allEntries(into), (QStringList{u"linked.xml"_qs, u"new.xml"_qs}));

    // A new file's mode: readable and writable as the umask allows, like any other.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(into + u"/new.xml"_qs).constData(), &st), 0);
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

    QCOMPARE(Files::copyToNewFile(path(u"a.xml"_qs), target).result, CopyOutcome::Taken);
    // Nothing replaced, nothing left over.
    QCOMPARE(allEntries(into), before);
    if (taken == QLatin1String("file"))
        QCOMPARE(Files::readWholeFile(target), std::optional<QByteArray>("old text"));
    if (taken == QLatin1String("empty"))
        QCOMPARE(Files::readWholeFile(target), std::optional<QByteArray>(""));
    if (taken == QLatin1String("dangling"))
        QVERIFY(QFileInfo(target).isSymLink());
    QVERIFY(QDir(into).removeRecursively());
}

// None may block or leave a file behind; each says why.
void TestFiles::copyFailures_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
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
    QCOMPARE(outcome.result, CopyOutcome::Failed);
    QVERIFY(!outcome.reason.isEmpty());
    QCOMPARE(allEntries(into), QStringList());
}

QTEST_APPLESS_MAIN(TestFiles)
#include "tst_files.moc"
