// SPDX-License-Identifier: MIT
#include "rules/commands.h"
#include "support/fakedesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using CommandFunction = std::function<void(Desktop &)>;
// Registers the std::function alias with Qt's metatype system, so a QTest data column can carry a
// command and QFETCH can copy it back out.
Q_DECLARE_METATYPE(CommandFunction)

// The shell and message commands of the PAD bar's menu, against the recording desktop.
class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void shellCalls_data();
    void shellCalls();
    void helpMessageOnlyWhenFileMissing_data();
    void helpMessageOnlyWhenFileMissing();
    void helpOpensWhatIsThere_data();
    void helpOpensWhatIsThere();
    void openLocalPadsFolderInTheUsersFolder();
    void about();
    void mailLink();
};

namespace {
// The program folder handed to every FakeDesktop here; with no locations set, the shellCalls rows
// expect Local PADs and the help file directly under it.
const QString ProgramFolder = QStringLiteral("/opt/quillet");
// A working directory with a space in it; shellCalls checks that each command passes it through
// unchanged as the directory of its shell call.
const QString CurrentDir = QStringLiteral("/home/user/somewhere else");
} // namespace

void TestCommands::shellCalls_data()
{
    // Each row holds a command, the exact verb and the exact target of the single shell call it
    // must make.
    QTest::addColumn<CommandFunction>("command");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("target");

    QTest::newRow("Open Local PADs Folder")
        << CommandFunction(Commands::openLocalPadsFolder) << QStringLiteral("Open")
        << QStringLiteral("/opt/quillet/Local PADs");
    QTest::newRow("Help") << CommandFunction(Commands::help) << QStringLiteral("Open")
                          << QStringLiteral("/opt/quillet/Quillet Help.hlp");
    QTest::newRow("Visit Website")
        << CommandFunction(Commands::visitWebsite) << QStringLiteral("Open")
        << QStringLiteral("https://quillet.example.org/");
    // The verb is compared exactly, so the lower-case verb of this row is part of what is pinned;
    // the target must also equal what the mailLink test expects from Commands::mailLink().
    QTest::newRow("Email Author")
        << CommandFunction(Commands::emailAuthor) << QStringLiteral("open")
        << QStringLiteral("mailto:KQ<quillet@example.org>?Subject=SPAM FILTER: Do not change "
                          "this subject line 417 &Body= The SPAM filter code number 417 must "
                          "be included somewhere in the subject line.");
}

void TestCommands::shellCalls()
{
    QFETCH(CommandFunction, command);
    QFETCH(QString, verb);
    QFETCH(QString, target);

    // Every failure but Help's missing file is silent, so try a failing shell too.
    for (const OpenResult result : {OpenResult::Opened, OpenResult::Failed}) {
        // A fresh desktop for each pass, so the calls and messages of the opened pass cannot be
        // counted again in the failed one.
        FakeDesktop desktop(ProgramFolder);
        desktop.currentDir = CurrentDir;
        desktop.shellResult = result;
        command(desktop);

        QCOMPARE(desktop.shellCalls.size(), 1);
        const FakeDesktop::ShellCall &call = desktop.shellCalls.first();
        QCOMPARE(call.verb, verb);
        QCOMPARE(call.target, target);
        QCOMPARE(call.directory, CurrentDir);
        QVERIFY(desktop.messages.isEmpty());
    }
}

void TestCommands::helpMessageOnlyWhenFileMissing_data()
{
    QTest::addColumn<OpenResult>("result");
    QTest::addColumn<bool>("message");

    // Only a missing file gives the message; a shell that finds the file but cannot open it stays
    // as silent as the other commands.
    QTest::newRow("file not found") << OpenResult::NotFound << true;
    QTest::newRow("no opener") << OpenResult::Failed << false;
    QTest::newRow("opened") << OpenResult::Opened << false;
}

void TestCommands::helpMessageOnlyWhenFileMissing()
{
    QFETCH(OpenResult, result);
    QFETCH(bool, message);

    FakeDesktop desktop(ProgramFolder);
    desktop.shellResult = result;
    Commands::help(desktop);

    // Help makes its one shell call whatever the outcome; the message comes after the result, not
    // instead of the call.
    QCOMPARE(desktop.shellCalls.size(), 1);
    QCOMPARE(desktop.messages.size(), message ? 1 : 0);
    if (message) {
        const FakeDesktop::Message &shown = desktop.messages.first();
        // Text, title and Critical style are all pinned, so a change to any of the three breaks
        // this row.
        QCOMPARE(shown.text, QStringLiteral("Quillet Help.hlp is missing from the program "
                                            "folder. Unable to continue."));
        QCOMPARE(shown.title, QStringLiteral("Help file missing"));
        QCOMPARE(shown.style, MessageStyle::Critical);
    }
}

// Help opens the old help file when it is beside the program, else the shipped guide beside
// the program, else the installed one; the message only when there is none.
void TestCommands::helpOpensWhatIsThere_data()
{
    // Paths are relative to the temporary folder, and a trailing slash makes a folder instead of
    // an empty file.
    QTest::addColumn<QStringList>("present"); // files made: "program/..", "doc/..", "doc2/.."
    QTest::addColumn<bool>("programKnown");
    QTest::addColumn<QString>("target"); // "" when nothing is opened
    QTest::addColumn<bool>("message");

    const QString hlp = QStringLiteral("program/Quillet Help.hlp");
    const QString guide = QStringLiteral("program/Quillet Help.html");
    const QString docGuide = QStringLiteral("doc/Quillet Help.html");
    const QString doc2Guide = QStringLiteral("doc2/Quillet Help.html");
    // The rows walk down the order of preference: the old help file, the guide beside the program,
    // the first documentation folder, then the second.
    QTest::newRow("all there: the help file")
        << QStringList{hlp, guide, docGuide} << true << hlp << false;
    QTest::newRow("the guide beside the program")
        << QStringList{guide, docGuide} << true << guide << false;
    QTest::newRow("the installed guide")
        << QStringList{docGuide, doc2Guide} << true << docGuide << false;
    QTest::newRow("the second documentation folder")
        << QStringList{doc2Guide} << true << doc2Guide << false;
    // With nothing present but the program folder known, Help still tries the old help file's
    // path, and the NotFound result is what raises the message.
    QTest::newRow("nothing: the help file is reported missing")
        << QStringList() << true << hlp << true;
    // Help must check for a file, not just an existing path: the folder under the program is
    // skipped and the first documentation folder's guide wins.
    QTest::newRow("a folder named like the guide is no guide")
        << QStringList{QStringLiteral("program/Quillet Help.html/"), docGuide} << true << docGuide
        << false;
    QTest::newRow("program folder unknown: the installed guide")
        << QStringList{docGuide} << false << docGuide << false;
    // With no program folder and no guide, Help makes no shell call at all, so the empty target
    // means the shell call list must stay empty.
    QTest::newRow("program folder unknown and no guide: the message, no guessed path")
        << QStringList() << false << QString() << true;
}

void TestCommands::helpOpensWhatIsThere()
{
    QFETCH(QStringList, present);
    QFETCH(bool, programKnown);
    QFETCH(QString, target);
    QFETCH(bool, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // All three folders always exist, so only the files in the present column decide which branch
    // Help takes.
    for (const QString &folder :
         {QStringLiteral("program"), QStringLiteral("doc"), QStringLiteral("doc2")})
        QVERIFY(QDir(dir.path()).mkdir(folder));
    for (const QString &name : std::as_const(present)) {
        if (name.endsWith(u'/')) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            continue;
        }
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // An empty QString stands for an unknown program folder, both in the desktop and, two lines
    // on, in the locations.
    FakeDesktop desktop(programKnown ? dir.filePath(QStringLiteral("program")) : QString());
    // portableIn supplies the remaining locations; the program folder and the two documentation
    // folders are then overwritten so the search order uses the temporary tree.
    FileLocations locations = FileLocations::portableIn(dir.filePath(QStringLiteral("program")));
    locations.programFolder = desktop.folder;
    locations.docFolders = {dir.filePath(QStringLiteral("doc")),
                            dir.filePath(QStringLiteral("doc2"))};
    desktop.locations = locations;
    // A missing file is what the real shell reports for a path that is not there.
    desktop.shellResult = message ? OpenResult::NotFound : OpenResult::Opened;
    Commands::help(desktop);

    // The expected target is joined onto the temporary path before comparing, since the rows hold
    // only relative names.
    if (target.isEmpty()) {
        QVERIFY(desktop.shellCalls.isEmpty());
    } else {
        QCOMPARE(desktop.shellCalls.size(), 1);
        QCOMPARE(desktop.shellCalls.first().target, dir.filePath(target));
        QCOMPARE(desktop.shellCalls.first().verb, QStringLiteral("Open"));
    }
    QCOMPARE(desktop.messages.size(), message ? 1 : 0);
    if (message)
        QCOMPARE(desktop.messages.first().title, QStringLiteral("Help file missing"));
}

// Not portable: the folder opened is the one in the user's data folder, not one beside the
// program.
void TestCommands::openLocalPadsFolderInTheUsersFolder()
{
    FakeDesktop desktop(ProgramFolder);
    FileLocations locations;
    locations.programFolder = ProgramFolder;
    locations.settingsFolder = QStringLiteral("/home/u/.config/Quillet");
    locations.dataFolder = QStringLiteral("/home/u/.local/share/Quillet");
    desktop.locations = locations;
    // In shellCalls, with no locations set, the same command targeted the program folder; here the
    // data folder takes its place.
    Commands::openLocalPadsFolder(desktop);
    QCOMPARE(desktop.shellCalls.size(), 1);
    QCOMPARE(desktop.shellCalls.first().target,
             QStringLiteral("/home/u/.local/share/Quillet/Local PADs"));
}

void TestCommands::about()
{
    FakeDesktop desktop(ProgramFolder);
    // About is a message only: one Plain box, no shell call.
    Commands::about(desktop);

    QCOMPARE(desktop.messages.size(), 1);
    const FakeDesktop::Message &shown = desktop.messages.first();
    // The spacing between version and web address is part of the compared text.
    QCOMPARE(shown.text, QStringLiteral("Quillet by KQ ver 1.0.1.     quillet.example.org/"));
    QCOMPARE(shown.style, MessageStyle::Plain);
    QCOMPARE(shown.title, QStringLiteral("Quillet by KQ"));
    QVERIFY(desktop.shellCalls.isEmpty());
}

void TestCommands::mailLink()
{
    const QString link = Commands::mailLink();
    QCOMPARE(link, QStringLiteral("mailto:KQ<quillet@example.org>?Subject=SPAM FILTER: Do not "
                                  "change this subject line 417 &Body= The SPAM filter code "
                                  "number 417 must be included somewhere in the subject line."));
    // The filter code is three digits, the same in the subject and the body.
    QCOMPARE(Commands::FilterCode.size(), 3);
    for (const QChar c : Commands::FilterCode)
        QVERIFY(c.isDigit());
    // The code turns up exactly twice, once in the subject and once in the body, so changing
    // FilterCode changes both places.
    QCOMPARE(link.count(Commands::FilterCode), 2);
    // The about text ends in the bare form while the Visit Website row targets the full https
    // form, and these checks tie the two constants together.
    QVERIFY(Commands::WebAddress.endsWith(Commands::WebAddressBare));
    QVERIFY(Commands::WebAddress.startsWith(QStringLiteral("https://")));
}

// No GUI application is created; the commands run only against the recording desktop.
QTEST_GUILESS_MAIN(TestCommands)
#include "tst_commands.moc"
