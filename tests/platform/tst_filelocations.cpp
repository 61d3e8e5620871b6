// SPDX-License-Identifier: MIT
#include "platform/filelocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Where Quillet.ini and "Local PADs" go: beside the program when either is already there,
// else in the user's folders as the XDG rules name them.
class TestFileLocations : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and before each data row. Every row therefore
    // starts with a fresh temporary folder holding an empty "program" folder, and files made
    // beside the program in one row never reach the next.
    void init();
    void decide_data();
    void decide();
    void programFolderThatIsNotText();
    void docFolders();
    void makeUserFoldersWithParents();
    void makeUserFoldersReportsAPlainFile();

private:
    // Replacing the pointer in init destroys the previous QTemporaryDir, which removes that folder
    // from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
};

void TestFileLocations::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(m_program));
}

void TestFileLocations::decide_data()
{
    QTest::addColumn<QStringList>("besideProgram"); // entries made beside the program
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("settingsFolder"); // "@" stands for the program folder
    QTest::addColumn<QString>("dataFolder");

    const QStringList none;
    QTest::newRow("nothing beside the program: the defaults below HOME")
        << none << QByteArray("/home/u") << QByteArray() << QByteArray() << false
        << QStringLiteral("/home/u/.config/Quillet")
        << QStringLiteral("/home/u/.local/share/Quillet");
    QTest::newRow("XDG folders set")
        << none << QByteArray("/home/u") << QByteArray("/cfg") << QByteArray("/data/") << false
        << QStringLiteral("/cfg/Quillet") << QStringLiteral("/data/Quillet");
    // Relative XDG values are dropped, and the defaults are built from HOME. A trailing slash on
    // HOME gives no doubled slash.
    QTest::newRow("relative XDG folders are ignored")
        << none << QByteArray("/home/u/") << QByteArray("cfg") << QByteArray("./data") << false
        << QStringLiteral("/home/u/.config/Quillet")
        << QStringLiteral("/home/u/.local/share/Quillet");
    // Quillet.ini beside the program makes both folders the program folder, even with
    // XDG_CONFIG_HOME set.
    QTest::newRow("Quillet.ini beside the program")
        << QStringList{QStringLiteral("Quillet.ini")} << QByteArray("/home/u") << QByteArray("/cfg")
        << QByteArray() << true << QStringLiteral("@") << QStringLiteral("@");
    QTest::newRow("Local PADs beside the program")
        << QStringList{QStringLiteral("Local PADs/")} << QByteArray("/home/u") << QByteArray()
        << QByteArray() << true << QStringLiteral("@") << QStringLiteral("@");
    // A plain file of that name keeps the program portable: the PAD list then reports it,
    // as it always did.
    QTest::newRow("a plain file named Local PADs")
        << QStringList{QStringLiteral("Local PADs")} << QByteArray("/home/u") << QByteArray()
        << QByteArray() << true << QStringLiteral("@") << QStringLiteral("@");
    // Only the exact names count, with the same letters and case, so similar names beside the
    // program leave it non-portable.
    QTest::newRow("other files beside the program")
        << QStringList{QStringLiteral("quillet.ini.bak"), QStringLiteral(".Quillet.ini"),
                       QStringLiteral("Quillet Help.html")}
        << QByteArray("/home/u") << QByteArray() << QByteArray() << false
        << QStringLiteral("/home/u/.config/Quillet")
        << QStringLiteral("/home/u/.local/share/Quillet");
    // A home of "/" yields "/.config", not "//.config".
    QTest::newRow("home at the root")
        << none << QByteArray("/") << QByteArray() << QByteArray() << false
        << QStringLiteral("/.config/Quillet") << QStringLiteral("/.local/share/Quillet");
    // With no home and no XDG folders, both folders stay empty, and isUsable must be false.
    QTest::newRow("no home and no XDG folders: none")
        << none << QByteArray() << QByteArray() << QByteArray() << false << QString() << QString();
    // A relative HOME is ignored. The settings still come from XDG_CONFIG_HOME, but nothing is
    // left to build the data folder from.
    QTest::newRow("a relative home is no home")
        << none << QByteArray("home") << QByteArray("/cfg") << QByteArray() << false
        << QStringLiteral("/cfg/Quillet") << QString();
    // HOME holds a byte that is not valid UTF-8, so it is treated as no home at all.
    QTest::newRow("a home that is not text") << none << QByteArray("/home/caf\xe9") << QByteArray()
                                             << QByteArray() << false << QString() << QString();
}

void TestFileLocations::decide()
{
    QFETCH(QStringList, besideProgram);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, configHome);
    QFETCH(QByteArray, dataHome);
    QFETCH(bool, portable);
    QFETCH(QString, settingsFolder);
    QFETCH(QString, dataFolder);

    // Entries ending in "/" are made as folders, and the others as empty files.
    for (const QString &entry : std::as_const(besideProgram)) {
        const QString path = m_program + u'/' + entry;
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    settingsFolder.replace(QStringLiteral("@"), m_program);
    dataFolder.replace(QStringLiteral("@"), m_program);

    FileLocations::Inputs inputs;
    inputs.programFolder = QFile::encodeName(m_program) + '/';
    inputs.home = home;
    inputs.configHome = configHome;
    inputs.dataHome = dataHome;
    const FileLocations locations = FileLocations::decide(inputs);

    QCOMPARE(locations.programFolder, m_program);
    QCOMPARE(locations.portable, portable);
    QCOMPARE(locations.settingsFolder, settingsFolder);
    QCOMPARE(locations.dataFolder, dataFolder);
    // isUsable holds exactly when both folders are known. The derived file and folder paths are
    // checked only in that case.
    QCOMPARE(locations.isUsable(), !settingsFolder.isEmpty() && !dataFolder.isEmpty());
    if (locations.isUsable()) {
        QCOMPARE(locations.settingsFile(), settingsFolder + QStringLiteral("/Quillet.ini"));
        QCOMPARE(locations.padsFolder(), dataFolder + QStringLiteral("/Local PADs"));
    }
}

// A folder unpacked from a Windows archive may carry bytes that are not UTF-8. Its name
// cannot be spelled, so nothing is looked up or written beside the program, not even when
// the portable files are there: the user's folders take over, never "/" or a guess.
void TestFileLocations::programFolderThatIsNotText()
{
    // The folder is made with POSIX mkdir on raw bytes, since its name cannot be held as a
    // QString.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + "/caf\xe9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray pads = folder + "/Local PADs";
    QCOMPARE(::mkdir(pads.constData(), 0755), 0);

    FileLocations::Inputs inputs;
    inputs.programFolder = folder;
    inputs.home = "/home/u";
    // The relative documentation folder depends on the program folder, so it is dropped with it,
    // and only the installed folder remains.
    inputs.docFolderFromProgram = QStringLiteral("../share/doc/quillet");
    inputs.installedDocFolder = QStringLiteral("/usr/share/doc/quillet");
    const FileLocations locations = FileLocations::decide(inputs);

    QVERIFY(locations.programFolder.isEmpty());
    QVERIFY(!locations.portable);
    QCOMPARE(locations.settingsFolder, QStringLiteral("/home/u/.config/Quillet"));
    QCOMPARE(locations.dataFolder, QStringLiteral("/home/u/.local/share/Quillet"));
    QCOMPARE(locations.docFolders, QStringList{QStringLiteral("/usr/share/doc/quillet")});
}

void TestFileLocations::docFolders()
{
    FileLocations::Inputs inputs;
    inputs.programFolder = "/opt/q/bin";
    inputs.home = "/home/u";
    inputs.docFolderFromProgram = QStringLiteral("../share/doc/quillet");
    inputs.installedDocFolder = QStringLiteral("/usr/share/doc/quillet");
    // The relative folder is resolved against the program folder, so /opt/q/bin with
    // ../share/doc/quillet gives /opt/q/share/doc/quillet. The installed folder follows it in the
    // list.
    QCOMPARE(FileLocations::decide(inputs).docFolders,
             QStringList({QStringLiteral("/opt/q/share/doc/quillet"),
                          QStringLiteral("/usr/share/doc/quillet")}));
    // Installed where the build meant: one folder, not the same twice.
    inputs.programFolder = "/usr/bin";
    // From /usr/bin the relative path resolves to /usr/share/doc/quillet, the same as the
    // installed folder, so it appears once.
    QCOMPARE(FileLocations::decide(inputs).docFolders,
             QStringList{QStringLiteral("/usr/share/doc/quillet")});
}

void TestFileLocations::makeUserFoldersWithParents()
{
    FileLocations locations;
    locations.settingsFolder = m_dir->filePath(QStringLiteral("home/.config/Quillet"));
    locations.dataFolder = m_dir->filePath(QStringLiteral("home/.local/share/Quillet"));
    // Neither folder exists, nor do their parents "home", ".config" and ".local", so
    // makeUserFolders has to create the whole chain.
    QVERIFY(locations.makeUserFolders());
    QVERIFY(QFileInfo(locations.settingsFolder).isDir());
    QVERIFY(QFileInfo(locations.dataFolder).isDir());
    // New folders are the user's alone.
    struct stat st;
    QCOMPARE(
        ::stat(QFile::encodeName(m_dir->filePath(QStringLiteral("home/.local"))).constData(), &st),
        0);
    // home/.local is a parent made on the way, not one of the two folders. The mask keeps only the
    // permission bits, showing that made parents are owner-only too.
    QCOMPARE(st.st_mode & 0777, 0700u);
    // Again: nothing to do, no failure.
    QVERIFY(locations.makeUserFolders());

    // Portable: the program folder is the user's business; nothing is made.
    const FileLocations portable =
        FileLocations::portableIn(m_dir->filePath(QStringLiteral("absent")));
    QVERIFY(portable.makeUserFolders());
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("absent"))));
}

void TestFileLocations::makeUserFoldersReportsAPlainFile()
{
    // The folder made first is the blocked one, so that the other is still tried.
    QFile blocker(m_dir->filePath(QStringLiteral("config")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FileLocations locations;
    locations.settingsFolder = m_dir->filePath(QStringLiteral("config/Quillet"));
    locations.dataFolder = m_dir->filePath(QStringLiteral("data/Quillet"));
    // A plain file named "config" stops config/Quillet from being made, so the call reports
    // failure.
    QVERIFY(!locations.makeUserFolders());
    // The other folder is made all the same.
    QVERIFY(QFileInfo(locations.dataFolder).isDir());
}

QTEST_GUILESS_MAIN(TestFileLocations)
#include "tst_filelocations.moc"
