// SPDX-License-Identifier: MIT
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The user's autostart entry: where it goes, how the program's path is written into it,
// and that it comes and goes.
class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    // Points HOME and XDG_CONFIG_HOME at known folders and checks that the entry path is built
    // under XDG_CONFIG_HOME when it is set, and under HOME/.config when it is not.
    void entryPathFollowsTheUsersConfigFolder();
    void execArgument_data();
    void execArgument();
    void enableAndDisable();
    void enableReportsAFolderThatCannotBeMade();
};

void TestAutostart::entryPathFollowsTheUsersConfigFolder()
{
    // Both variables are saved and put back before any QCOMPARE runs. A failing QCOMPARE returns
    // from the slot at once, and if the restore came after it, the changed environment would be
    // left for the slots that follow.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/u");
    qunsetenv("XDG_CONFIG_HOME");
    const QString byDefault = Autostart::entryPath();
    qputenv("XDG_CONFIG_HOME", "/cfg");
    const QString configured = Autostart::entryPath();
    qputenv("HOME", savedHome);
    // qgetenv gives a null array for a variable that was not set, so a null saved value is
    // restored by unsetting. Setting it to an empty string instead would leave a different
    // environment behind.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);

    QCOMPARE(byDefault, QStringLiteral("/home/u/.config/autostart/org.example.quillet.desktop"));
    QCOMPARE(configured, QStringLiteral("/cfg/autostart/org.example.quillet.desktop"));
}

// Each row gives a program path, the text expected on the Exec line, and the TryExec value. Exec
// text gets quotes and escapes, while TryExec keeps the path almost as written.
void TestAutostart::execArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("tryExec");

    QTest::newRow("plain") << QStringLiteral("/usr/bin/quillet")
                           << QStringLiteral("/usr/bin/quillet")
                           << QStringLiteral("/usr/bin/quillet");
    // A space forces quotes around the Exec value, but TryExec holds the bare path.
    QTest::newRow("a space") << QStringLiteral("/opt/my tools/quillet")
                             << QStringLiteral("\"/opt/my tools/quillet\"")
                             << QStringLiteral("/opt/my tools/quillet");
    // A percent sign is doubled in Exec without any quoting, so "100%" becomes "100%%". TryExec
    // keeps the single percent sign.
    QTest::newRow("a percent sign")
        << QStringLiteral("/opt/100%/quillet") << QStringLiteral("/opt/100%%/quillet")
        << QStringLiteral("/opt/100%/quillet");
    // Inside quotes, each of the characters $, ` and " takes a backslash. The whole value then has
    // its backslashes doubled again, so each of those characters ends up behind two backslashes in
    // the file text.
    QTest::newRow("shell characters") << QStringLiteral("/opt/$x`y\"/quillet")
                                      << QStringLiteral("\"/opt/\\\\$x\\\\`y\\\\\"/quillet\"")
                                      << QStringLiteral("/opt/$x`y\"/quillet");
    // One backslash in the path becomes two after escaping inside the quotes, and four after the
    // second doubling, so Exec holds four. TryExec only gets the second doubling and holds two.
    QTest::newRow("a backslash") << QStringLiteral("/opt/a\\b/quillet")
                                 << QStringLiteral("\"/opt/a\\\\\\\\b/quillet\"")
                                 << QStringLiteral("/opt/a\\\\b/quillet");
    // Characters outside ASCII need neither quotes nor escapes.
    QTest::newRow("not ASCII") << QStringLiteral("/home/café/quillet")
                               << QStringLiteral("/home/café/quillet")
                               << QStringLiteral("/home/café/quillet");
}

void TestAutostart::execArgument()
{
    QFETCH(QString, argument);
    QFETCH(QString, written);
    QFETCH(QString, tryExec);
    QCOMPARE(Autostart::execArgument(argument), written);
    QCOMPARE(Autostart::tryExecValue(argument), tryExec);
}

void TestAutostart::enableAndDisable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither "config" nor "autostart" exists under the temporary folder yet, so enable has to
    // make the parent folders itself.
    const QString path =
        dir.filePath(QStringLiteral("config/autostart/org.example.quillet.desktop"));
    QString error;
    QVERIFY(Autostart::disable(path, &error)); // nothing there: nothing to do

    QVERIFY2(Autostart::enable(path, QStringLiteral("/opt/my tools/quillet"), &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nExec=\"/opt/my tools/quillet\"\n"));
    // A desktop skips the entry once the program is gone.
    QVERIFY(text.contains("\nTryExec=/opt/my tools/quillet\n"));
    QVERIFY(text.contains("\nIcon=org.example.quillet\n"));

    // Again with another path: the entry is replaced whole.
    QVERIFY(Autostart::enable(path, QStringLiteral("/usr/bin/quillet"), &error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray again = file.readAll();
    file.close();
    // "\nExec=" cannot match inside "\nTryExec=", because the newline must come directly before
    // "Exec". A count of one therefore shows that the entry was rewritten rather than added to.
    QCOMPARE(again.count("\nExec="), 1);
    QCOMPARE(again.count("\nTryExec="), 1);
    QVERIFY(again.contains("\nExec=/usr/bin/quillet\n"));

    QVERIFY(Autostart::disable(path, &error));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir()); // the folder stays
}

// A plain file named "autostart" stands where the folder must go, so enable must return false and
// fill in the error text.
void TestAutostart::enableReportsAFolderThatCannotBeMade()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!Autostart::enable(dir.filePath(QStringLiteral("autostart/q.desktop")),
                               QStringLiteral("/usr/bin/quillet"), &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
