// SPDX-License-Identifier: MIT
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs ShellExecuteA against a fake opener: a script named xdg-open, first on PATH, that
// writes its working folder and then each argument on a line of its own into a log file
// of its own, one per run.
class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void targetArrivesAsOneArgument_data();
    void targetArrivesAsOneArgument();
    void missingLocalFile_data();
    void missingLocalFile();
    void relativeTargetResolvedAgainstDirectory();
    void noOpener();
    void openerThatCannotRun();
    void answersAsResults_data();
    void answersAsResults();

private:
    // The runs of the opener, waiting until at least one has finished; none after 10 s.
    QList<QStringList> waitForRuns();

    QTemporaryDir m_bin;
    QTemporaryDir m_work;
    QString m_logs;
    QByteArray m_savedPath;
};

void TestShell::initTestCase()
{
    QVERIFY(m_bin.isValid() && m_work.isValid());
    m_logs = m_bin.filePath(QStringLiteral("runs"));
    QVERIFY(QDir().mkdir(m_logs));
    QFile script(m_bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Written under a hidden name and renamed, so the test never reads half a log.
    const QByteArray logs = QFile::encodeName(m_logs);
    script.write("#!/bin/sh\n"
                 "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                 logs + "/.$$'\nmv '" + logs + "/.$$' '" + logs + "/run-$$'\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkdir(m_work.filePath(QStringLiteral("Local PADs"))));
    QFile pad(m_work.filePath(QStringLiteral("a & b.xml")));
    QVERIFY(pad.open(QIODevice::WriteOnly));
    m_savedPath = qgetenv("PATH");
}

void TestShell::init()
{
    QDir logs(m_logs);
    for (const QString &name : logs.entryList(QDir::Files | QDir::Hidden))
        QVERIFY(logs.remove(name));
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_savedPath);
}

void TestShell::cleanup()
{
    qputenv("PATH", m_savedPath);
}

QList<QStringList> TestShell::waitForRuns()
{
    QDir logs(m_logs);
    const auto finished = [&logs] {
        return !logs.entryList({QStringLiteral("run-*")}, QDir::Files).isEmpty();
    };
    if (!QTest::qWaitFor(finished, 10000))
        return {};
    QList<QStringList> runs;
    for (const QString &name : logs.entryList({QStringLiteral("run-*")}, QDir::Files)) {
        QFile log(logs.filePath(name));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.back().isEmpty())
            lines.removeLast();
        runs.append(lines);
    }
    return runs;
}

void TestShell::targetArrivesAsOneArgument_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("mail link") << QStringLiteral(
        "mailto:author@example.com?subject=Quillet 1.0.1 <feedback> & more?&body=a b");
    QTest::newRow("web page") << QStringLiteral("https://example.com/a b?x=1&y=%20");
    QTest::newRow("file link to nothing") << QStringLiteral("file:///no/such/file");
    QTest::newRow("relative folder") << QStringLiteral("Local PADs");
    QTest::newRow("relative file with blanks") << QStringLiteral("a & b.xml");
    QTest::newRow("absolute folder") << QString(); // the work folder, set below
}

void TestShell::targetArrivesAsOneArgument()
{
    QFETCH(QString, target);
    if (target.isEmpty())
        target = m_work.path();
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), target, QString(), m_work.path(), SW_SHOWNORMAL),
             SHELL_EXECUTE_SUCCESS);
    const QList<QStringList> runs = waitForRuns();
    QCOMPARE(runs.size(), 1);
    const QStringList lines = runs.front();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(QFileInfo(lines[0]).canonicalFilePath(), QFileInfo(m_work.path()).canonicalFilePath());
    QCOMPARE(lines[1], target);
}

void TestShell::missingLocalFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("relative") << QStringLiteral("Quillet Help.hlp");
    QTest::newRow("absolute") << QStringLiteral("/no/such/Quillet Help.hlp");
    QTest::newRow("empty") << QString();
    QTest::newRow("one letter is no scheme") << QStringLiteral("c:missing");
}

void TestShell::missingLocalFile()
{
    QFETCH(QString, target);
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), target, QString(), m_work.path(), SW_SHOWNORMAL),
             ERROR_FILE_NOT_FOUND);
    // Nothing was started: a run started now is the only one logged. (An opener started
    // by the failed call would have been started first.)
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), QStringLiteral("Local PADs"), QString(),
                           m_work.path(), SW_SHOWNORMAL),
             SHELL_EXECUTE_SUCCESS);
    const QList<QStringList> runs = waitForRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.front().value(1), QStringLiteral("Local PADs"));
}

void TestShell::relativeTargetResolvedAgainstDirectory()
{
    // "xdg-open" is in the process's current folder, not in the folder given.
    const QString saved = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_bin.path()));
    const int answer = ShellExecuteA(QStringLiteral("open"), QStringLiteral("xdg-open"), QString(),
                                     m_work.path(), SW_SHOWNORMAL);
    QVERIFY(QDir::setCurrent(saved));
    QCOMPARE(answer, int(ERROR_FILE_NOT_FOUND));
}

void TestShell::noOpener()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    qputenv("PATH", QFile::encodeName(empty.path()));
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), QStringLiteral("https://example.com/"),
                           QString(), m_work.path(), SW_SHOWNORMAL),
             SE_ERR_NOASSOC);
    // The missing target is told apart from the missing opener.
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), QStringLiteral("missing.hlp"), QString(),
                           m_work.path(), SW_SHOWNORMAL),
             ERROR_FILE_NOT_FOUND);
}

// An opener on PATH that the system refuses to start (here: no interpreter) is a failure,
// not a success.
void TestShell::openerThatCannotRun()
{
    QTemporaryDir broken;
    QVERIFY(broken.isValid());
    QFile script(broken.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/no/such/interpreter\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(broken.path()));
    QCOMPARE(ShellExecuteA(QStringLiteral("open"), QStringLiteral("https://example.com/"),
                           QString(), m_work.path(), SW_SHOWNORMAL),
             SE_ERR_NOASSOC);
}

void TestShell::answersAsResults_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<OpenResult>("result");

    QTest::newRow("2: file not found") << 2 << OpenResult::NotFound;
    QTest::newRow("3: path not found") << 3 << OpenResult::Failed;
    QTest::newRow("31: no association") << 31 << OpenResult::Failed;
    QTest::newRow("32: the highest failure") << 32 << OpenResult::Failed;
    QTest::newRow("33: the lowest success") << 33 << OpenResult::Opened;
    QTest::newRow("42: opened") << 42 << OpenResult::Opened;
}

void TestShell::answersAsResults()
{
    QFETCH(int, answer);
    QFETCH(OpenResult, result);
    QCOMPARE(openResultOf(answer), result);
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
