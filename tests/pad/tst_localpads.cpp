// SPDX-License-Identifier: MIT
#include "platform/appinfo.h"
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

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The folder report must match this text and title exactly; isFolderReport also requires the
// Critical style.
const QString ReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString ReportTitle = QStringLiteral("Folder path error");

// The folder report, exactly as shown.
bool isFolderReport(const FakeDesktop::Message &m)
{
    return m.text == ReportText && m.title == ReportTitle && m.style == MessageStyle::Critical;
}

// True only when the file opens, truncating any old content, and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A listed name that is valid UTF-8: its bytes are its UTF-8 form.
FileName entry(const QString &name)
{
    // The shown name is the name itself, and the bytes are its UTF-8 form, as a listing gives for
    // a valid UTF-8 name.
    return {name.toUtf8(), name};
}

QList<FileName> listed(const QStringList &names)
{
    QList<FileName> out;
    for (const QString &name : names)
        out.append(entry(name));
    return out;
}

// Keeps "no list" (nullopt) apart from an empty list, so tests can tell a folder report from an
// empty folder.
std::optional<QStringList> shownNames(const std::optional<QList<FileName>> &list)
{
    if (!list)
        return std::nullopt;
    QStringList names;
    for (const FileName &name : *list)
        names.append(name.shown);
    return names;
}

// A desktop whose listing order the test decides.
class ScriptedDesktop : public FakeDesktop
{
public:
    using FakeDesktop::FakeDesktop;

    // When a listing is set, it is returned whatever the folder and pattern. Otherwise the real
    // folder is listed through FakeDesktop.
    std::optional<QList<FileName>> listFiles(const QString &dir, const QString &pattern) override
    {
        if (listing)
            return listing;
        return FakeDesktop::listFiles(dir, pattern);
    }

    std::optional<QList<FileName>> listing;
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
    void presentFolderIsUsedAsItIs();
    void readOnlyFolderListed();
    void plainFileInTheWay();
    void folderCannotBeMade();
    void systemEntryInTheWay();
    void folderCannotBeListed_data();
    void folderCannotBeListed();
    void usersDataFolder();
    void exampleOnlyInANewFolder_data();
    void exampleOnlyInANewFolder();
    void exampleFilesFollowTheProgram();

    void loadReadsTheChosenFile();
    void loadFailureIsReported_data();
    void loadFailureIsReported();
    void fileAtTheLimitLoads();
    void undecodableNameLoads();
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
    // Writes a file into the drop folder, making that folder first. It returns an empty path on
    // failure, which callers test with QVERIFY.
    QString dropFile(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(dropFolder());
        const QString path = dropFolder() + QLatin1Char('/') + name;
        return writeFile(path, bytes) ? path : QString();
    }

    // Replaced in init, so each test function gets a new, empty temporary folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_padFolder;
};

// Qt Test runs init before every test function, and before every data row of data-driven ones.
void TestLocalPads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The PAD folder is "Local PADs" inside the folder the FakeDesktop is given as its program
    // folder.
    m_padFolder = m_dir->path() + QStringLiteral("/Local PADs");
}

void TestLocalPads::paths()
{
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(pads.folderPath(), m_padFolder);
    QCOMPARE(pads.filePath(QStringLiteral("My Tool.xml")),
             m_padFolder + QStringLiteral("/My Tool.xml"));
}

void TestLocalPads::missingFolderIsMadeSilently()
{
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    // A missing folder is made without any message, and the list is empty rather than absent.
    const auto list = shownNames(pads.LoadLocalPadList());
    QVERIFY(list.has_value());
    QVERIFY(list->isEmpty());
    QVERIFY(QFileInfo(m_padFolder).isDir());
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::emptyFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::optional<QStringList>(QStringList()));
    QVERIFY(desktop.messages.isEmpty());
}

// Expected order, traced: letters compare as small letters, so '_' (0x5F) sorts before 'a' (0x61),
// though after 'A' (0x41). The ".XML" extension in capitals is listed too.
void TestLocalPads::sortedWithoutRegardToCase()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    for (const char *name : {"Charlie.xml", "beta.xml", "delta.XML", "Alpha.xml", "_under.xml"})
        QVERIFY(writeFile(m_padFolder + QLatin1Char('/') + QLatin1String(name),
                          "<Program_Name>x</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const auto list = shownNames(pads.LoadLocalPadList());
    QVERIFY(list.has_value());
    // Letters compare as small letters, so '_' sorts before every letter, as it does in
    // the desktop's own sorted lists.
    QCOMPARE(*list, QStringList({QStringLiteral("_under.xml"), QStringLiteral("Alpha.xml"),
                                 QStringLiteral("beta.xml"), QStringLiteral("Charlie.xml"),
                                 QStringLiteral("delta.XML")}));
}

// The listing order is scripted to check that sorting alone decides the result.
void TestLocalPads::orderDoesNotDependOnListing()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    ScriptedDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    // Names equal but for case still come in one fixed order.
    const QStringList expected = {QStringLiteral("apple.xml"), QStringLiteral("SAME.xml"),
                                  QStringLiteral("Same.xml"), QStringLiteral("same.xml"),
                                  QStringLiteral("Zed.xml")};
    QStringList shuffled = {QStringLiteral("same.xml"), QStringLiteral("Zed.xml"),
                            QStringLiteral("SAME.xml"), QStringLiteral("apple.xml"),
                            QStringLiteral("Same.xml")};
    // Each round moves the first name to the end, so every rotation of the five names is tried,
    // and then the reverse.
    for (int round = 0; round < shuffled.size(); ++round) {
        desktop.listing = listed(shuffled);
        QCOMPARE(shownNames(pads.LoadLocalPadList()), std::optional<QStringList>(expected));
        shuffled.move(0, shuffled.size() - 1);
    }
    std::reverse(shuffled.begin(), shuffled.end());
    desktop.listing = listed(shuffled);
    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::optional<QStringList>(expected));
}

// Of these, only the plain visible .xml file is listed: the .txt, the .bak, the dot-file, a folder
// named .xml and a FIFO named .xml are all left out.
void TestLocalPads::onlyVisibleXmlFilesListed()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/tool.xml"), "<Program_Name>x</Program_Name>"));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/notes.txt"), "text"));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/tool.xml.bak"), "old"));
    QVERIFY(
        writeFile(m_padFolder + QStringLiteral("/.hidden.xml"), "<Program_Name>h</Program_Name>"));
    QVERIFY(QDir(m_padFolder).mkdir(QStringLiteral("folder.xml")));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(m_padFolder + QStringLiteral("/pipe.xml")).constData(), 0600),
        0);

    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    QCOMPARE(shownNames(pads.LoadLocalPadList()),
             std::optional<QStringList>(QStringList({QStringLiteral("tool.xml")})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::presentFolderIsUsedAsItIs()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/tool.xml"), "<Program_Name>x</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    // A present folder must be used as it is: trying to make it again would fail.
    desktop.failMakeFolder.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(shownNames(pads.LoadLocalPadList()),
             std::optional<QStringList>(QStringList({QStringLiteral("tool.xml")})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::readOnlyFolderListed()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/tool.xml"), "<Program_Name>x</Program_Name>"));
    // The folder loses its write permission: listing needs only read and search.
    QVERIFY(QFile::setPermissions(m_padFolder, QFile::ReadOwner | QFile::ExeOwner));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const auto list = shownNames(pads.LoadLocalPadList());
    // Write permission is restored before the comparison, because a failed QCOMPARE returns at
    // once and the temporary folder could not then be removed.
    QVERIFY(
        QFile::setPermissions(m_padFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(list, std::optional<QStringList>(QStringList({QStringLiteral("tool.xml")})));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::plainFileInTheWay()
{
    QVERIFY(writeFile(m_padFolder, "not a folder"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);

    // Each refill reports again; the file is left alone.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QCOMPARE(shownNames(pads.LoadLocalPadList()), std::nullopt);
        QCOMPARE(desktop.messages.size(), attempt);
        QVERIFY(isFolderReport(desktop.messages.last()));
    }
    QVERIFY(QFileInfo(m_padFolder).isFile());
}

void TestLocalPads::folderCannotBeMade()
{
    FakeDesktop desktop(m_dir->path());
    // The folder is missing and cannot be made: the list is absent, one report is shown and
    // nothing is created.
    desktop.failMakeFolder.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::nullopt);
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
    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::nullopt);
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
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    FakeDesktop desktop(m_dir->path());
    // Listing fails in both rows. The folder is there in both, either from the start or made by
    // the load.
    desktop.failList.insert(m_padFolder);
    LocalPads pads(desktop);
    QCOMPARE(shownNames(pads.LoadLocalPadList()), expected);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages[0]));
    QVERIFY(QFileInfo(m_padFolder).isDir());
}

// Not portable: the folder lives in the user's data folder, with the same rules there, and
// nothing is made beside the program.
void TestLocalPads::usersDataFolder()
{
    // The program folder and the data folder are kept apart, so the test can check where the PAD
    // folder is made.
    const QString program = m_dir->filePath(QStringLiteral("program"));
    const QString data = m_dir->filePath(QStringLiteral("data/Quillet"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(data));
    FakeDesktop desktop(program);
    FileLocations locations;
    locations.programFolder = program;
    locations.settingsFolder = m_dir->filePath(QStringLiteral("config/Quillet"));
    locations.dataFolder = data;
    // Setting locations moves the PAD folder from the program folder to the data folder.
    desktop.locations = locations;
    LocalPads pads(desktop);
    const QString folder = data + QStringLiteral("/Local PADs");
    QCOMPARE(pads.folderPath(), folder);

    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::optional<QStringList>(QStringList()));
    QVERIFY(QFileInfo(folder).isDir());
    // Nothing is made in the program folder.
    QVERIFY(QDir(program).isEmpty());
    QVERIFY(writeFile(folder + QStringLiteral("/b.xml"), "<Program_Name>B</Program_Name>"));
    QVERIFY(writeFile(folder + QStringLiteral("/A.xml"), "<Program_Name>A</Program_Name>"));
    QCOMPARE(shownNames(pads.LoadLocalPadList()),
             std::optional<QStringList>({QStringLiteral("A.xml"), QStringLiteral("b.xml")}));
    PadFields pad;
    // LoadPad reads from the data folder too.
    QVERIFY(pads.LoadPad(entry(QStringLiteral("b.xml")), pad));
    QCOMPARE(pad.PadText(), QByteArray("<Program_Name>B</Program_Name>"));
    QVERIFY(desktop.messages.isEmpty());

    // A plain file in the folder's place gives the folder report there too.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeFile(folder, "in the way"));
    QCOMPARE(pads.LoadLocalPadList(), std::nullopt);
    QCOMPARE(desktop.messages.size(), 1);
    QVERIFY(isFolderReport(desktop.messages.first()));
}

void TestLocalPads::exampleOnlyInANewFolder_data()
{
    // The state of the PAD folder's place before the first load.
    QTest::addColumn<QString>("before"); // "none", "empty", "file" or "plain file"
    QTest::addColumn<bool>("firstExample");
    QTest::addColumn<bool>("secondExample");
    QTest::addColumn<bool>("copyFails");
    QTest::addColumn<bool>("byDrop"); // the folder is made by a drop instead of the list
    QTest::addColumn<QStringList>("expected");

    const QString example = u"Quillet.xml"_qs;
    // When both places hold an example, the first one is copied, as the content check below
    // confirms.
    QTest::newRow("new folder gets the example")
        << u"none"_qs << true << true << false << false << QStringList{example};
    QTest::newRow("first place missing, second serves")
        << u"none"_qs << false << true << false << false << QStringList{example};
    QTest::newRow("no example anywhere")
        << u"none"_qs << false << false << false << false << QStringList();
    // A failed copy of the example is not reported, and the new folder stays empty.
    QTest::newRow("copy fails silently")
        << u"none"_qs << true << true << true << false << QStringList();
    // A folder made by a drop gets the example as well. Sorted by small letters, mine.xml comes
    // before the example.
    QTest::newRow("folder made by a drop")
        << u"none"_qs << true << false << false << true << QStringList{u"mine.xml"_qs, example};
    // Never later: a folder that is there, even empty, is the user's.
    QTest::newRow("empty folder stays empty")
        << u"empty"_qs << true << true << false << false << QStringList();
    QTest::newRow("folder with a file")
        << u"file"_qs << true << true << false << false << QStringList{u"mine.xml"_qs};
    QTest::newRow("plain file in the way")
        << u"plain file"_qs << true << true << false << false << QStringList();
}

void TestLocalPads::exampleOnlyInANewFolder()
{
    QFETCH(QString, before);
    QFETCH(bool, firstExample);
    QFETCH(bool, secondExample);
    QFETCH(bool, copyFails);
    QFETCH(bool, byDrop);
    QFETCH(QStringList, expected);

    const QString first = m_dir->path() + u"/share1/Quillet.xml"_qs;
    const QString second = m_dir->path() + u"/share2/Quillet.xml"_qs;
    QVERIFY(QDir().mkpath(m_dir->path() + u"/share1"_qs));
    QVERIFY(QDir().mkpath(m_dir->path() + u"/share2"_qs));
    if (firstExample)
        QVERIFY(writeFile(first, "first example"));
    if (secondExample)
        QVERIFY(writeFile(second, "second example"));
    if (before == u"empty"_qs || before == u"file"_qs)
        QVERIFY(QDir().mkdir(m_padFolder));
    if (before == u"file"_qs)
        QVERIFY(writeFile(m_padFolder + u"/mine.xml"_qs, "mine"));
    if (before == u"plain file"_qs)
        QVERIFY(writeFile(m_padFolder, "in the way"));

    FakeDesktop desktop(m_dir->path());
    if (copyFails)
        desktop.failCopy.insert(firstExample ? first : second, u"No space left on device"_qs);
    LocalPads pads(desktop);
    // Replaces the default example places with two in the test folder. They are tried in this
    // order.
    pads.setExampleFiles({first, second});
    if (byDrop)
        QCOMPARE(pads.addPads({dropFile(u"mine.xml"_qs, "mine")}), QStringList{u"mine.xml"_qs});
    const std::optional<QStringList> list = shownNames(pads.LoadLocalPadList());
    // With a plain file in the way, there is no list and the file's content is untouched.
    if (before == u"plain file"_qs) {
        QVERIFY(!list);
        QCOMPARE(Files::readWholeFile(m_padFolder).bytes, QByteArray("in the way"));
        return;
    }
    QCOMPARE(list, std::optional<QStringList>(expected));
    if (expected.contains(u"Quillet.xml"_qs)) {
        QCOMPARE(Files::readWholeFile(m_padFolder + u"/Quillet.xml"_qs).bytes,
                 QByteArray(firstExample ? "first example" : "second example"));
    }
    QVERIFY(desktop.messages.isEmpty());

    // Deleted by the user, the example does not come back.
    QFile::remove(m_padFolder + u"/Quillet.xml"_qs);
    expected.removeAll(u"Quillet.xml"_qs);
    QCOMPARE(shownNames(pads.LoadLocalPadList()), std::optional<QStringList>(expected));
}

void TestLocalPads::exampleFilesFollowTheProgram()
{
    // Relative to the program folder first, where a build and a package put it.
    FakeDesktop desktop(u"/opt/quillet/bin"_qs);
    LocalPads pads(desktop);
    // The default places are two: one relative to the program folder, cleaned, then the fixed
    // installed folder.
    const QStringList files = pads.exampleFiles();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.first(),
             QDir::cleanPath(u"/opt/quillet/bin/"_qs + AppInfo::ExampleFolderFromProgram +
                             u"/Quillet.xml"_qs));
    QCOMPARE(files.last(), AppInfo::InstalledExampleFolder + u"/Quillet.xml"_qs);
    // The relative part, resolved from the program's bin folder, lands in the usual shared-data
    // path.
    QVERIFY(files.first().endsWith(u"/share/quillet/Quillet.xml"_qs));
}

void TestLocalPads::loadReadsTheChosenFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    // Bytes 0x93 and 0x94 are not valid UTF-8. The loaded text must stay byte for byte as on disk.
    const QByteArray bytes = "<Program_Name>Tool \x93One\x94</Program_Name>\r\n";
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/My Tool.xml"), bytes));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/other.xml"),
                      "<Program_Name>Other</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad(entry(QStringLiteral("My Tool.xml")), pad));
    QCOMPARE(pad.PadText(), bytes);
    // The tag is named in small letters here but still found: GetPadTag gives the raw bytes
    // between the tags.
    QCOMPARE(pad.GetPadTag("program_name"), QByteArray("Tool \x93One\x94"));
    QVERIFY(desktop.messages.isEmpty());
}

// What happens to a listed file before it is chosen.
enum class Mishap {
    Deleted,
    FolderInItsPlace,
    FifoInItsPlace,
    // Denied through the fake desktop rather than by permission bits.
    Unreadable, // injected: the superuser, who runs the tests in CI, reads any file
    // Made by resizing, so no real data is written.
    TooLarge,   // a sparse file one byte over the limit
    NoMemory,   // injected
    ReadError,  // injected
};

void TestLocalPads::loadFailureIsReported_data()
{
    QTest::addColumn<Mishap>("mishap");
    QTest::addColumn<QString>("report");
    QTest::newRow("deleted after listing")
        << Mishap::Deleted << QStringLiteral("Could not load second.xml: the file was not found.");
    QTest::newRow("folder in its place")
        << Mishap::FolderInItsPlace
        << QStringLiteral("Could not load second.xml: it is not a regular file.");
    QTest::newRow("FIFO in its place")
        << Mishap::FifoInItsPlace
        << QStringLiteral("Could not load second.xml: it is not a regular file.");
    QTest::newRow("unreadable")
        << Mishap::Unreadable
        << QStringLiteral("Could not load second.xml: permission to read the file was denied.");
    QTest::newRow("too large") << Mishap::TooLarge
                               << QStringLiteral("Could not load second.xml: the file is too "
                                                 "large for a PAD file (the limit is 16 MB).");
    QTest::newRow("no memory")
        << Mishap::NoMemory
        << QStringLiteral(
               "Could not load second.xml: there is not enough memory to read the file.");
    QTest::newRow("read error") << Mishap::ReadError
                                << QStringLiteral(
                                       "Could not load second.xml: the file could not be read.");
}

void TestLocalPads::loadFailureIsReported()
{
    QFETCH(Mishap, mishap);
    QFETCH(QString, report);

    // Uses the class constant, which equals the "Local PADs" of m_padFolder.
    QVERIFY(QDir(m_dir->path()).mkdir(LocalPads::FolderName));
    const QString second = m_padFolder + QStringLiteral("/second.xml");
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/first.xml"),
                      "<Program_Name>First</Program_Name>"));
    QVERIFY(writeFile(second, "<Program_Name>Second</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    // The list is taken before the mishap, so LoadPad later gets an entry that no longer matches
    // the disk.
    const std::optional<QList<FileName>> list = pads.LoadLocalPadList();
    QCOMPARE(shownNames(list), std::optional<QStringList>(QStringList(
                                   {QStringLiteral("first.xml"), QStringLiteral("second.xml")})));

    PadFields pad;
    // The first file is loaded first so that the failed second load can be shown to leave the pad
    // unchanged.
    QVERIFY(pads.LoadPad(list->at(0), pad));
    switch (mishap) {
    case Mishap::Deleted:
        QVERIFY(QFile::remove(second));
        break;
    case Mishap::FolderInItsPlace:
        QVERIFY(QFile::remove(second));
        QVERIFY(QDir().mkdir(second));
        break;
    case Mishap::FifoInItsPlace:
        QVERIFY(QFile::remove(second));
        QCOMPARE(::mkfifo(QFile::encodeName(second).constData(), 0600), 0);
        break;
    case Mishap::Unreadable:
        desktop.failReading(second, ReadFailure::PermissionDenied);
        break;
    case Mishap::TooLarge: {
        QFile file(second);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // One byte over MaxPadFileSize; the check below expects the 16 MB message.
        QVERIFY(file.resize(LocalPads::MaxPadFileSize + 1));
        break;
    }
    case Mishap::NoMemory:
        desktop.failReading(second, ReadFailure::OutOfMemory);
        break;
    case Mishap::ReadError:
        desktop.failReading(second, ReadFailure::ReadError);
        break;
    }

    // A failed load returns false, keeps the earlier text and fields, and shows exactly one
    // Critical "PAD file error" message.
    QVERIFY(!pads.LoadPad(list->at(1), pad));
    QCOMPARE(pad.PadText(), QByteArray("<Program_Name>First</Program_Name>"));
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("First"));
    QCOMPARE(desktop.messages.size(), 1);
    QCOMPARE(desktop.messages[0].text, report);
    QCOMPARE(desktop.messages[0].title, QStringLiteral("PAD file error"));
    QCOMPARE(desktop.messages[0].style, MessageStyle::Critical);
}

// The limit is on what is larger: a file of exactly 16 MB loads.
void TestLocalPads::fileAtTheLimitLoads()
{
    QVERIFY(QDir(m_dir->path()).mkdir(LocalPads::FolderName));
    QFile file(m_padFolder + QStringLiteral("/big.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("<Program_Name>Big</Program_Name>") > 0);
    // Resizing pads the file with zero bytes to exactly MaxPadFileSize. A file of this size must
    // still load.
    QVERIFY(file.resize(LocalPads::MaxPadFileSize));
    file.close();
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad(entry(QStringLiteral("big.xml")), pad));
    QCOMPARE(pad.PadText().size(), LocalPads::MaxPadFileSize);
    // The tag at the start is still found after the zero padding.
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("Big"));
    QVERIFY(desktop.messages.isEmpty());
}

// A name that is not UTF-8 is listed readably and opens by its bytes.
void TestLocalPads::undecodableNameLoads()
{
    QVERIFY(QDir(m_dir->path()).mkdir(LocalPads::FolderName));
    const QByteArray native = QFile::encodeName(m_padFolder) + "/caf\xe9.xml";
    {
        QFile file;
        // The path is opened through its raw bytes, because a byte 0xE9 that is not UTF-8 cannot
        // be passed through a QString path.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        QVERIFY(file.write("<Program_Name>Caf\xe9</Program_Name>") > 0);
    }
    QVERIFY(
        writeFile(m_padFolder + QStringLiteral("/cafe.xml"), "<Program_Name>Plain</Program_Name>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    const std::optional<QList<FileName>> list = pads.LoadLocalPadList();
    QVERIFY(list.has_value());
    // The listed entry keeps the raw bytes for opening, and its shown name has the byte as é. It
    // sorts after "cafe.xml".
    const QList<FileName> expected = {{"cafe.xml", QStringLiteral("cafe.xml")},
                                      {"caf\xe9.xml", QStringLiteral("caf\u00e9.xml")}};
    QCOMPARE(*list, expected);

    PadFields pad;
    QVERIFY(pads.LoadPad(list->at(1), pad));
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("Caf\xe9"));
    QVERIFY(desktop.messages.isEmpty());
    // The file is removed by its raw bytes, since QTemporaryDir's own cleanup goes through QString
    // paths.
    QCOMPARE(::unlink(native.constData()), 0); // QTemporaryDir cannot spell it
}

void TestLocalPads::emptyFileLoadsAsEmptyText()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    QVERIFY(
        writeFile(m_padFolder + QStringLiteral("/full.xml"), "<Program_Name>Full</Program_Name>"));
    QVERIFY(writeFile(m_padFolder + QStringLiteral("/empty.xml"), QByteArray()));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad(entry(QStringLiteral("full.xml")), pad));
    // Loading an empty file succeeds and replaces the earlier full text.
    QVERIFY(pads.LoadPad(entry(QStringLiteral("empty.xml")), pad));
    QCOMPARE(pad.PadText(), QByteArray());
    for (int i = 0; i < GrabCount; ++i)
        QCOMPARE(pad.fieldValue(i), i == GrabDateIndex ? QByteArray("//") : QByteArray());
}

void TestLocalPads::choosingAgainRereads()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Local PADs")));
    const QString path = m_padFolder + QStringLiteral("/tool.xml");
    QVERIFY(writeFile(path, "<Program_Version>1.0</Program_Version>"));
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    PadFields pad;
    QVERIFY(pads.LoadPad(entry(QStringLiteral("tool.xml")), pad));
    QCOMPARE(pad.GetPadTag("Program_Version"), QByteArray("1.0"));

    QVERIFY(writeFile(path, "<Program_Version>1.1</Program_Version>"));
    // The same entry is read from disk again, so the changed version is seen rather than a kept
    // copy.
    QVERIFY(pads.LoadPad(entry(QStringLiteral("tool.xml")), pad));
    QCOMPARE(pad.GetPadTag("Program_Version"), QByteArray("1.1"));
}

void TestLocalPads::droppablePaths_data()
{
    // Each URL is a string in which '@' is replaced by the percent-encoded drop folder before
    // parsing.
    QTest::addColumn<QStringList>("urls"); // relative to the drop folder after "file://"
    QTest::addColumn<bool>("accepted");

    // Names are relative to the drop folder; "@" stands for its path.
    QTest::newRow("one PAD file") << QStringList{u"file://@/a.xml"_qs} << true;
    QTest::newRow("extension in capitals") << QStringList{u"file://@/B.XML"_qs} << true;
    QTest::newRow("blank in name, percent-encoded")
        << QStringList{u"file://@/my%20tool.xml"_qs} << true;
    // The host "localhost" is accepted as this machine. Another host name, below, is refused.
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
    // One URL that cannot be dropped refuses the whole drop, not just that file.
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
    // A link to a real file counts; a link to a missing file does not.
    QVERIFY(QFile::link(dropFolder() + u"/a.xml"_qs, dropFolder() + u"/link.xml"_qs));
    QVERIFY(QFile::link(dropFolder() + u"/nowhere.xml"_qs, dropFolder() + u"/dangling.xml"_qs));

    QList<QUrl> list;
    QStringList expected;
    for (QString url : urls) {
        // The drop folder is percent-encoded with '/' kept, so the URL parses in StrictMode.
        url.replace(QLatin1Char('@'),
                    QString::fromLatin1(QUrl::toPercentEncoding(dropFolder(), "/")));
        list.append(QUrl(url, QUrl::StrictMode));
        // The expected path is the URL's decoded path as given. A link is returned as the link,
        // not as its target.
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
    // n of 1 gives the name unchanged. Higher n puts " (n)" before the last dot, keeping the
    // extension as it is spelt.
    QTest::newRow("first try") << "tool.xml" << 1 << "tool.xml";
    QTest::newRow("second") << "tool.xml" << 2 << "tool (2).xml";
    QTest::newRow("tenth") << "tool.xml" << 10 << "tool (10).xml";
    QTest::newRow("extension as spelt") << "Tool.XML" << 3 << "Tool (3).XML";
    QTest::newRow("dots in the name") << "my.tool.v2.xml" << 2 << "my.tool.v2 (2).xml";
    // An existing number is not read: another " (2)" is added after it.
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
    // tool.xml and "tool (2).xml" are taken, so the dropped tool becomes "tool (3).xml". Other.XML
    // is free and keeps its name.
    QCOMPARE(pads.addPads({tool, other}), (QStringList{u"tool (3).xml"_qs, u"Other.XML"_qs}));
    // Dropping Other again finds Other.XML taken, so it becomes "Other (2).XML".
    QCOMPARE(pads.addPads({other}), QStringList{u"Other (2).XML"_qs});

    // Nothing was replaced; every copy holds what was dropped.
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/tool.xml"_qs).bytes, QByteArray("first"));
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/tool (2).xml"_qs).bytes, QByteArray("second"));
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/tool (3).xml"_qs).bytes,
             QByteArray("dropped tool"));
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/Other.XML"_qs).bytes,
             QByteArray("dropped other"));
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/Other (2).XML"_qs).bytes,
             QByteArray("dropped other"));
    // "Other (2).XML" sorts before "Other.XML" because a blank (0x20) comes before '.' (0x2E).
    QCOMPARE(shownNames(pads.LoadLocalPadList()),
             std::optional<QStringList>({u"Other (2).XML"_qs, u"Other.XML"_qs, u"tool (2).xml"_qs,
                                         u"tool (3).xml"_qs, u"tool.xml"_qs}));
    QVERIFY(desktop.messages.isEmpty());
}

void TestLocalPads::addMakesTheFolder()
{
    const QString tool = dropFile(u"tool.xml"_qs, "dropped");
    FakeDesktop desktop(m_dir->path());
    LocalPads pads(desktop);
    // A drop with no PAD folder makes the folder and copies into it, without any message.
    QCOMPARE(pads.addPads({tool}), QStringList{u"tool.xml"_qs});
    QCOMPARE(Files::readWholeFile(m_padFolder + u"/tool.xml"_qs).bytes, QByteArray("dropped"));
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
    // A single failure gives "a PAD file" in the heading, then a blank line and the file's reason.
    QCOMPARE(one.text, QStringLiteral("Could not add a PAD file to the folder \"Local PADs\".\n\n"
                                      "\"a.xml\": No space left on device"));

    // Two failures: still one message, a line for each.
    desktop.failCopy.insert(c, QStringLiteral("Permission denied"));
    // b.xml is now taken, so b is added as "b (2).xml". The failures are listed in the order they
    // were given, under a heading with their count.
    QCOMPARE(pads.addPads({c, b, a}), QStringList{u"b (2).xml"_qs});
    QCOMPARE(desktop.messages.size(), 2);
    QCOMPARE(desktop.messages.last().text,
             QStringLiteral("Could not add 2 PAD files to the folder \"Local PADs\".\n\n"
                            "\"c.xml\": Permission denied\n\"a.xml\": No space left on device"));
    // A failed copy leaves nothing behind under its name.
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
    // When the folder cannot be made, no copy is attempted at all.
    QVERIFY(desktop.copies.isEmpty());
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, which these tests need without any window.
QTEST_GUILESS_MAIN(TestLocalPads)
#include "tst_localpads.moc"
