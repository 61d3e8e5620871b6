#include "platform/files.h"
#include "support/fakedesktop.h"
#include "pad/localpads.h"
#include "pad/padfields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace {

const QString ReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString ReportTitle = QStringLiteral("Folder path error");

// The folder report, exactly as shown.
bool isFolderReport(const FakeDesktop::Message &m)
{
    return m.text == ReportText && m.title == ReportTitle && m.style == MessageStyle::Critical;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A desktop whose listing order and folder attributes the test decides.
class ScriptedDesktop : public FakeDesktop
{
public:
    using FakeDesktop::FakeDesktop;

    std::optional<QStringList> listFiles(const QString &dir, const QString &pattern) override
    {
        if (listing)
            return listing;
        return FakeDesktop::listFiles(dir, pattern);
    }
    FileKind fileKind(const QString &path) override
    {
        return folderAttributes ? Files::kindOf(*folderAttributes) : FakeDesktop::fileKind(path);
    }

    std::optional<QStringList> listing;
    std::optional<int> folderAttributes;
};

} // namespace

class TestLocalPads : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void paths();
    void missingFolderIsMadeSilently();
    void emptyFolder();
    void sortedWithoutRegardToCase();
    void orderDoesNotDependOnListing();
    void onlyVisibleXmlFilesListed();
    void folderAttributesDoNotMatter_data();
    void folderAttributesDoNotMatter();
    void readOnlyFolderListed();
    void plainFileInTheWay();
    void folderCannotBeMade();
    void systemEntryInTheWay();
    void folderCannotBeListed_data();
    void folderCannotBeListed();

    void loadReadsTheChosenFile();
    void loadFailureKeepsText_data();
    void loadFailureKeepsText();
    void emptyFileLoadsAsEmptyText();
    void choosingAgainRereads();

    void droppablePaths_data();
    void droppablePaths();
    void candidateName_data();
    void candidateName();
    void addedUnderFreeNames();
    void addMakesTheFolder();
    void addFailuresReportedTogether();
    void addWithoutFolder();

private:
    // A folder of files to drop, beside the program folder.
    QString dropFolder() const { return m_dir->path() + QStringLiteral("/drop"); }
    QString dropFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(dropFolder());
        const QString path = dropFolder() + QLatin1Char('/') + name;
        return writeFile(path, bytes) ? path : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_padFolder;
};

void TestLocalPads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_padFolder = m_dir->path() + QStringLiteral("/Local PADs");
}

void TestLocalPads::paths()
{
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.folderPath(), m_padFolder);
    QCOMPARE(pads.filePath("My Tool.xml"), m_padFolder + "/My Tool.xml");
}

void TestLocalPads::missingFolderIsMadeSilently()
{
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const auto list = pads.LoadLocalPadList();
    QVERIFY(list.has_value());
    QVERIFY(list->isEmpty());
    QVERIFY(QFileInfo(m_padFolder).isDir());
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::emptyFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(QStringList()));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::sortedWithoutRegardToCase()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    for (const char *name : {"Charlie.xml", "beta.xml", "delta.XML", "Alpha.xml", "_under.xml"})
        QVERIFY(writeFile(m_padFolder + '/' + name, "<Program_Name>x</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const auto list = pads.LoadLocalPadList();
    QVERIFY(list.has_value());
    // Letters compare as small letters, so '_' sorts before every letter, as it does in
    // the desktop's own sorted lists.
    QCOMPARE(*list,
             QStringList({"_under.xml", "Alpha.xml", "beta.xml", "Charlie.xml", "delta.XML"}));
}

void TestLocalPads::orderDoesNotDependOnListing()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    ScriptedDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    // Names equal but for case still come in one fixed order.
    const QStringList expected = {"apple.xml", "SAME.xml", "Same.xml", "same.xml", "Zed.xml"};
    QStringList shuffled = {"same.xml", "Zed.xml", "SAME.xml", "apple.xml", "Same.xml"};
    for (int round = 0; round < shuffled.size(); ++round) {
        desktop.listing = shuffled;
        QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(expected));
        shuffled.move(0, shuffled.size() - 1);
    }
    std::reverse(shuffled.begin(), shuffled.end());
    desktop.listing = shuffled;
    QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(expected));
}

void TestLocalPads::onlyVisibleXmlFilesListed()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    QVERIFY(writeFile(m_padFolder + "/tool.xml", "<Program_Name>x</Program_Name>"));
    QVERIFY(writeFile(m_padFolder + "/notes.txt", "text"));
    QVERIFY(writeFile(m_padFolder + "/tool.xml.bak", "old"));
    QVERIFY(writeFile(m_padFolder + "/.hidden.xml", "<Program_Name>h</Program_Name>"));
    QVERIFY(QDir(m_padFolder).mkdir("folder.xml"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_padFolder + "/pipe.xml").constData(), 0600), 0);

    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(QStringList({"tool.xml"})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::folderAttributesDoNotMatter_data()
{
    QTest::addColumn<int>("attributes");
    QTest::newRow("folder") << Files::FILE_ATTRIBUTE_DIRECTORY;
    QTest::newRow("read-only") << (Files::FILE_ATTRIBUTE_DIRECTORY |
                                   Files::FILE_ATTRIBUTE_READONLY);
    QTest::newRow("archive") << (Files::FILE_ATTRIBUTE_DIRECTORY | Files::FILE_ATTRIBUTE_ARCHIVE);
    QTest::newRow("read-only archive")
        << (Files::FILE_ATTRIBUTE_DIRECTORY | Files::FILE_ATTRIBUTE_READONLY |
            Files::FILE_ATTRIBUTE_ARCHIVE);
}

void TestLocalPads::folderAttributesDoNotMatter()
{
    QFETCH(int, attributes);

    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    QVERIFY(writeFile(m_padFolder + "/tool.xml", "<Program_Name>x</Program_Name>"));
    ScriptedDesktop desktop(m_dir->path());
    desktop.folderAttributes = attributes;
    // A present folder must be used as it is: trying to make it again would fail.
    desktop.failMakeFolder.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(QStringList({"tool.xml"})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::readOnlyFolderListed()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    QVERIFY(writeFile(m_padFolder + "/tool.xml", "<Program_Name>x</Program_Name>"));
    QVERIFY(QFile::setPermissions(m_padFolder, QFile::ReadOwner | QFile::ExeOwner));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const auto list = pads.LoadLocalPadList();
    QVERIFY(
        QFile::setPermissions(m_padFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(list, std::optional<QStringList>(QStringList({"tool.xml"})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::plainFileInTheWay()
{
    QVERIFY(writeFile(m_padFolder, "not a folder"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);

    // Each refill reports again; the file is left alone.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(pads.LoadLocalPadList(), std::nullopt);
        QCOMPARE(desktop.messages.size(), attempt);
        QVERIFY(isFolderReport(desktop.messages.last()));
    }
    QVERIFY(QFileInfo(m_padFolder).isFile());
}

void TestLocalPads::folderCannotBeMade()
{
    FakeDesktop desktop(m_dir->path());
    desktop.failMakeFolder.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), std::nullopt);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages[0]));
    QVERIFY(!QFileInfo::exists(m_padFolder));
}

void TestLocalPads::systemEntryInTheWay()
{
    // A FIFO of that name does not count as present, and no folder can be made over it.
    QCOMPARE(::mkfifo(QFile::encodeName(m_padFolder).constData(), 0600), 0);
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), std::nullopt);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages[0]));
}

void TestLocalPads::folderCannotBeListed_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<std::optional<QStringList>>("expected");
    // A folder that was there: the list was emptied before the listing failed.
    QTest::newRow("present folder") << true << std::optional<QStringList>(QStringList());
    // A folder just made: the list stays as it was.
    QTest::newRow("folder just made") << false << std::optional<QStringList>();
}

void TestLocalPads::folderCannotBeListed()
{
    QFETCH(bool, present);
    QFETCH(std::optional<QStringList>, expected);

    if (present)
        QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    FakeDesktop desktop(m_dir->path());
    desktop.failList.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(), expected);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages[0]));
    QVERIFY(QFileInfo(m_padFolder).isDir());
}

void TestLocalPads::loadReadsTheChosenFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    const QByteArray bytes = "<Program_Name>Tool \x93One\x94</Program_Name>\r\n";
    QVERIFY(writeFile(m_padFolder + "/My Tool.xml", bytes));
    QVERIFY(writeFile(m_padFolder + "/other.xml", "<Program_Name>Other</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad("My Tool.xml", pad));
    QCOMPARE(pad.PadText(), bytes);
    QCOMPARE(pad.GetPadTag("program_name"), QByteArray("Tool \x93One\x94"));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::loadFailureKeepsText_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("deleted after listing") << true;
    QTest::newRow("cannot be read") << false;
}

void TestLocalPads::loadFailureKeepsText()
{
    QFETCH(bool, deleted);

    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    QVERIFY(writeFile(m_padFolder + "/first.xml", "<Program_Name>First</Program_Name>"));
    QVERIFY(writeFile(m_padFolder + "/second.xml", "<Program_Name>Second</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.LoadLocalPadList(),
             std::optional<QStringList>(QStringList({"first.xml", "second.xml"})));

    PadFields pad;
    QVERIFY(pads.LoadPad("first.xml", pad));
    if (deleted)
        QVERIFY(QFile::remove(m_padFolder + "/second.xml"));
    else
        desktop.failRead.insert(m_padFolder + "/second.xml");

    QVERIFY(!pads.LoadPad("second.xml", pad));
    QCOMPARE(pad.PadText(), QByteArray("<Program_Name>First</Program_Name>"));
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("First"));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::emptyFileLoadsAsEmptyText()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    QVERIFY(writeFile(m_padFolder + "/full.xml", "<Program_Name>Full</Program_Name>"));
    QVERIFY(writeFile(m_padFolder + "/empty.xml", QByteArray()));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad("full.xml", pad));
    QVERIFY(pads.LoadPad("empty.xml", pad));
    QCOMPARE(pad.PadText(), QByteArray());
    for (int i = 0; i < GrabCount; ++i)
        QCOMPARE(pad.fieldValue(i), i == GrabDateIndex ? QByteArray("//") : QByteArray());
}

void TestLocalPads::choosingAgainRereads()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Local PADs"));
    const QString path = m_padFolder + "/tool.xml";
    QVERIFY(writeFile(path, "<Program_Version>1.0</Program_Version>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad("tool.xml", pad));
    QCOMPARE(pad.GetPadTag("Program_Version"), QByteArray("1.0"));

    QVERIFY(writeFile(path, "<Program_Version>1.1</Program_Version>"));
    QVERIFY(pads.LoadPad("tool.xml", pad));
    QCOMPARE(pad.GetPadTag("Program_Version"), QByteArray("1.1"));
}

void TestLocalPads::droppablePaths_data()
{
    QTest::addColumn<QStringList>("urls"); // relative to the drop folder after "file://"
    QTest::addColumn<bool>("accepted");

    // Names are relative to the drop folder; "@" stands for its path.
    QTest::newRow("one PAD file") << QStringList{u"file://@/a.xml"_qs} << true;
    QTest::newRow("extension in capitals") << QStringList{u"file://@/B.XML"_qs} << true;
    QTest::newRow("blank in name, percent-encoded")
        << QStringList{u"file://@/my%20tool.xml"_qs} << true;
    QTest::newRow("this machine by name") << QStringList{u"file://localhost@/a.xml"_qs} << true;
    QTest::newRow("link to a PAD file") << QStringList{u"file://@/link.xml"_qs} << true;
    QTest::newRow("two PAD files")
        << QStringList{u"file://@/a.xml"_qs, u"file://@/B.XML"_qs} << true;
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("another extension") << QStringList{u"file://@/notes.txt"_qs} << false;
    QTest::newRow("xml inside the name only") << QStringList{u"file://@/a.xml.bak"_qs} << false;
    QTest::newRow("hidden") << QStringList{u"file://@/.hidden.xml"_qs} << false;
    QTest::newRow("folder") << QStringList{u"file://@/folder.xml"_qs} << false;
    QTest::newRow("fifo") << QStringList{u"file://@/pipe.xml"_qs} << false;
    QTest::newRow("missing") << QStringList{u"file://@/gone.xml"_qs} << false;
    QTest::newRow("dangling link") << QStringList{u"file://@/dangling.xml"_qs} << false;
    QTest::newRow("web address") << QStringList{u"https://example.net/a.xml"_qs} << false;
    QTest::newRow("another machine") << QStringList{u"file://server@/a.xml"_qs} << false;
    QTest::newRow("one good, one not")
        << QStringList{u"file://@/a.xml"_qs, u"file://@/notes.txt"_qs} << false;
}

void TestLocalPads::droppablePaths()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, accepted);

    QVERIFY(!dropFile(u"a.xml"_qs, "a").isEmpty());
    QVERIFY(!dropFile(u"B.XML"_qs, "b").isEmpty());
    QVERIFY(!dropFile(u"my tool.xml"_qs, "m").isEmpty());
    QVERIFY(!dropFile(u"notes.txt"_qs, "n").isEmpty());
    QVERIFY(!dropFile(u"a.xml.bak"_qs, "n").isEmpty());
    QVERIFY(!dropFile(u".hidden.xml"_qs, "h").isEmpty());
    QVERIFY(QDir().mkdir(dropFolder() + u"/folder.xml"_qs));
    QVERIFY(::mkfifo(QFile::encodeName(dropFolder() + u"/pipe.xml"_qs).constData(), 0600) == 0);
    QVERIFY(QFile::link(dropFolder() + u"/a.xml"_qs, dropFolder() + u"/link.xml"_qs));
    QVERIFY(QFile::link(dropFolder() + u"/nowhere.xml"_qs, dropFolder() + u"/dangling.xml"_qs));

    QList<QUrl> list;
    QStringList expected;
    for (QString url : urls) {
        url.replace(QLatin1Char('@'),
                    QString::fromLatin1(QUrl::toPercentEncoding(dropFolder(), "/")));
        list.append(QUrl(url, QUrl::StrictMode));
        expected.append(list.last().path());
    }
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const std::optional<QStringList> paths = pads.droppablePaths(list);
    QCOMPARE(paths.has_value(), accepted);
    if (accepted)
        QCOMPARE(*paths, expected);
}

void TestLocalPads::candidateName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first try") << "tool.xml" << 1 << "tool.xml";
    QTest::newRow("second") << "tool.xml" << 2 << "tool (2).xml";
    QTest::newRow("tenth") << "tool.xml" << 10 << "tool (10).xml";
    QTest::newRow("extension as spelt") << "Tool.XML" << 3 << "Tool (3).XML";
    QTest::newRow("dots in the name") << "my.tool.v2.xml" << 2 << "my.tool.v2 (2).xml";
    QTest::newRow("already numbered") << "tool (2).xml" << 2 << "tool (2) (2).xml";
}

void TestLocalPads::candidateName()
{
    QFETCH(QString, name);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(LocalPads::candidateName(name, n), expected);
}

void TestLocalPads::addedUnderFreeNames()
{
    QVERIFY(QDir(m_dir->path()).mkdir(u"Local PADs"_qs));
    QVERIFY(writeFile(m_padFolder + u"/tool.xml"_qs, "first"));
    QVERIFY(writeFile(m_padFolder + u"/tool (2).xml"_qs, "second"));
    const QString tool = dropFile(u"tool.xml"_qs, "dropped tool");
    const QString other = dropFile(u"Other.XML"_qs, "dropped other");

    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.addPads({tool, other}), (QStringList{u"tool (3).xml"_qs, u"Other.XML"_qs}));
    QCOMPARE(pads.addPads({other}), QStringList{u"Other (2).XML"_qs});

    // Nothing was replaced; every copy holds what was dropped.
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/tool.xml"_qs),
             std::optional<QByteArray>("first"));
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/tool (2).xml"_qs),
             std::optional<QByteArray>("second"));
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/tool (3).xml"_qs),
             std::optional<QByteArray>("dropped tool"));
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/Other.XML"_qs),
             std::optional<QByteArray>("dropped other"));
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/Other (2).XML"_qs),
             std::optional<QByteArray>("dropped other"));
    QCOMPARE(pads.LoadLocalPadList(),
             std::optional<QStringList>({u"Other (2).XML"_qs, u"Other.XML"_qs, u"tool (2).xml"_qs,
                                         u"tool (3).xml"_qs, u"tool.xml"_qs}));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::addMakesTheFolder()
{
    const QString tool = dropFile(u"tool.xml"_qs, "dropped");
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.addPads({tool}), QStringList{u"tool.xml"_qs});
    QCOMPARE(desktop.readWholeFile(m_padFolder + u"/tool.xml"_qs),
             std::optional<QByteArray>("dropped"));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::addFailuresReportedTogether()
{
    const QString a = dropFile(u"a.xml"_qs, "a");
    const QString b = dropFile(u"b.xml"_qs, "b");
    const QString c = dropFile(u"c.xml"_qs, "c");
    FakeDesktop desktop(m_dir->path());
    desktop.failCopy.insert(a, QStringLiteral("No space left on device"));
    LocalPads pads(desktop);

    // One failure: the others are copied all the same, and one message says why.
    QCOMPARE(pads.addPads({a, b}), QStringList{u"b.xml"_qs});
    QCOMPARE(desktop.messages.size(), 1);
    const FakeDesktop::Message &one = desktop.messages.first();
    QCOMPARE(one.title, QStringLiteral("PAD file error"));
    QCOMPARE(one.style, MessageStyle::Critical);
    QCOMPARE(one.text, QStringLiteral("Could not add a PAD file to the folder \"Local PADs\".\n\n"
                                      "\"a.xml\": No space left on device"));

    // Two failures: still one message, a line for each.
    desktop.failCopy.insert(c, QStringLiteral("Permission denied"));
    QCOMPARE(pads.addPads({c, b, a}), QStringList{u"b (2).xml"_qs});
    QCOMPARE(desktop.messages.size(), 2);
    QCOMPARE(desktop.messages.last().text,
             QStringLiteral("Could not add 2 PAD files to the folder \"Local PADs\".\n\n"
                            "\"c.xml\": Permission denied\n\"a.xml\": No space left on device"));
    QVERIFY(!QFileInfo::exists(m_padFolder + u"/a.xml"_qs));
    QVERIFY(!QFileInfo::exists(m_padFolder + u"/c.xml"_qs));
}

void TestLocalPads::addWithoutFolder()
{
    // A plain file holds the folder's name: nothing can be added, and the message says so.
    QVERIFY(writeFile(m_padFolder, "in the way"));
    const QString a = dropFile(u"a.xml"_qs, "a");
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.addPads({a}), QStringList());
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(desktop.messages.first().text.endsWith(
        QStringLiteral("\"a.xml\": the folder \"Local PADs\" is missing and cannot be made")));
    QVERIFY(desktop.copies.isEmpty());
}

QTEST_GUILESS_MAIN(TestLocalPads)
#include "tst_localpads.moc"
