// SPDX-License-Identifier: MIT
#include "platform/files.h"
#include "support/fakedesktop.h"
#include "pad/localpads.h"
#include "pad/padfields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
    void usersDataFolder();

    void loadReadsTheChosenFile();
    void loadFailureKeepsText_data();
    void loadFailureKeepsText();
    void emptyFileLoadsAsEmptyText();
    void choosingAgainRereads();

private:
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

// Not portable: the folder lives in the user's data folder, with the same rules there, and
// nothing is made beside the program.
void TestLocalPads::usersDataFolder()
{
    const QString program = m_dir->filePath(QStringLiteral("program"));
    const QString data = m_dir->filePath(QStringLiteral("data/Quillet"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(data));
    FakeDesktop desktop(program);
    FileLocations locations;
    locations.programFolder = program;
    locations.settingsFolder = m_dir->filePath(QStringLiteral("config/Quillet"));
    locations.dataFolder = data;
    desktop.locations = locations;
    LocalPads pads(desktop);
    const QString folder = data + QStringLiteral("/Local PADs");
    QCOMPARE(pads.folderPath(), folder);

    QCOMPARE(pads.LoadLocalPadList(), std::optional<QStringList>(QStringList()));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(program).isEmpty());
    QVERIFY(writeFile(folder + QStringLiteral("/b.xml"), "<Program_Name>B</Program_Name>"));
    QVERIFY(writeFile(folder + QStringLiteral("/A.xml"), "<Program_Name>A</Program_Name>"));
    QCOMPARE(pads.LoadLocalPadList(),
             std::optional<QStringList>({QStringLiteral("A.xml"), QStringLiteral("b.xml")}));
    PadFields pad;
    QVERIFY(pads.LoadPad(QStringLiteral("b.xml"), pad));
    QCOMPARE(pad.PadText(), QByteArray("<Program_Name>B</Program_Name>"));
    QVERIFY(desktop.messages.isEmpty());

    // A plain file in the folder's place gives the folder report there too.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeFile(folder, "in the way"));
    QCOMPARE(pads.LoadLocalPadList(), std::nullopt);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages.first()));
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

QTEST_GUILESS_MAIN(TestLocalPads)
#include "tst_localpads.moc"
