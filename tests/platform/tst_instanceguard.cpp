// SPDX-License-Identifier: MIT
#include "platform/instanceguard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <signal.h>

namespace {

// main() compares argv[1] with this flag to tell a holder child apart from a test run, and
// startHolder() and racingStartsLeaveOneHolder() pass it first so that happens.
const char HolderArgument[] = "--hold-lock";

// Run as a child: takes the guard for a settings folder with fallbackFolder as its fallback,
// prints "held" or "refused", then keeps it until stdin closes or the process is killed.
int holderMain(int argc, char **argv)
{
    // The child needs the flag, the settings folder and the fallback folder. With fewer arguments
    // it exits with 2 and prints nothing, so the caller's answer stays empty and its QCOMPARE
    // fails.
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    InstanceGuard guard(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // The answer is fixed once, at start-up. The flush matters because stdout is a pipe here and
    // would otherwise be held in a buffer, leaving the parent's waitForReadyRead to time out.
    std::printf("%s\n", guard.previousInstance() ? "refused" : "held");
    std::fflush(stdout);
    char line[16];
    // Reading until end of input keeps the guard, and so its lock, alive. The parent ends it with
    // closeWriteChannel() or, in killedHolderTakenOver, with SIGKILL; returning at once would
    // release the lock before the parent checks it.
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace

// Guards are tested both within this process and across child copies of this same binary run as
// holders. init() gives every test fresh folders.
class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondHolderRefused();
    void answerIsKept();
    void oldLockOfLiveHolderIsNotStale();
    void releasedOnDestruction();
    void otherSettingsFolderDoesNotCollide();
    void sameFolderSpelledDifferently();
    void killedHolderTakenOver();
    void liveHolderInOtherProcessRefuses();
    void racingStartsLeaveOneHolder();
    void environmentDoesNotMatter_data();
    void environmentDoesNotMatter();
    void unusableFolderFallsBack();
    void noUsableLockDoesNotRefuse();

private:
    // Starts a holder process for folder and waits for its answer.
    std::unique_ptr<QProcess>
    startHolder(const QString &folder, QString *answer,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // The fallback folder given to every guard. While the settings folder can hold the lock,
    // nothing may appear here.
    std::unique_ptr<QTemporaryDir> m_fallback;
    // The parent of the two settings folders "a" (m_appA) and "b" (m_appB).
    std::unique_ptr<QTemporaryDir> m_folders;
    QString m_appA;
    QString m_appB;
};

void TestInstanceGuard::init()
{
    // Replacing the pointers destroys the previous test's temporary folders, and any lock left in
    // them, so no test sees another's lock.
    m_fallback = std::make_unique<QTemporaryDir>();
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_fallback->isValid() && m_folders->isValid());
    m_appA = m_folders->filePath(QStringLiteral("a"));
    m_appB = m_folders->filePath(QStringLiteral("b"));
    // Both folders must exist: "b" is needed so that "b/../a/." in sameFolderSpelledDifferently
    // resolves to "a".
    QVERIFY(QDir().mkdir(m_appA) && QDir().mkdir(m_appB));
}

std::unique_ptr<QProcess> TestInstanceGuard::startHolder(const QString &folder, QString *answer,
                                                         const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    // The child's stderr goes to the test's own, so stdout carries only the one answer line.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(HolderArgument), folder, m_fallback->path()});
    // If the child fails to start or prints nothing in time, *answer is left as it was (empty for
    // every caller), so the caller's QCOMPARE fails instead of waiting forever. trimmed() drops
    // the newline, as in "held\n".
    if (process->waitForStarted(10000) && process->waitForReadyRead(20000))
        *answer = QString::fromLatin1(process->readLine()).trimmed();
    // The child is still running and holding or refusing. Destroying the returned QProcess kills
    // it, which ends every test's children.
    return process;
}

void TestInstanceGuard::secondHolderRefused()
{
    InstanceGuard first(m_appA, m_fallback->path());
    InstanceGuard second(m_appA, m_fallback->path());
    QVERIFY(!first.previousInstance());
    QVERIFY(second.previousInstance());
    // The lock lies in the settings folder itself, as a dot file that no listing shows.
    QCOMPARE(first.lockFilePath(), m_appA + QStringLiteral("/.quillet.lock"));
    QCOMPARE(second.lockFilePath(), first.lockFilePath());
    // A usable settings folder puts nothing in the fallback.
    QVERIFY(QDir(m_fallback->path()).isEmpty());
}

void TestInstanceGuard::answerIsKept()
{
    // second is made before first's scope and outlives it, so its answer can be checked again
    // after first is destroyed and has released the lock.
    InstanceGuard second(m_appA, m_fallback->path());
    {
        InstanceGuard first(m_appA, m_fallback->path());
        QVERIFY(!first.previousInstance());
        QVERIFY(second.previousInstance());
    }
    // The first copy is gone, but the answer given at start-up stands.
    QVERIFY(second.previousInstance());
}

// A copy may run for days: the age of its lock must not make it look abandoned.
void TestInstanceGuard::oldLockOfLiveHolderIsNotStale()
{
    InstanceGuard first(m_appA, m_fallback->path());
    QVERIFY(!first.previousInstance());
    QFile lock(first.lockFilePath());
    // ReadWrite opens the existing lock without truncating it, only to set its time.
    QVERIFY(lock.open(QIODevice::ReadWrite));
    // Three days back, well past any age a staleness rule might use.
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    QVERIFY(lock.setFileTime(longAgo, QFileDevice::FileModificationTime));
    lock.close();
    InstanceGuard second(m_appA, m_fallback->path());
    QVERIFY(second.previousInstance());
}

void TestInstanceGuard::releasedOnDestruction()
{
    QString path;
    {
        InstanceGuard first(m_appA, m_fallback->path());
        QVERIFY(!first.previousInstance());
        path = first.lockFilePath();
        QVERIFY(QFileInfo::exists(path));
    }
    // Destruction removes the lock file, so the next guard is not refused.
    QVERIFY(!QFileInfo::exists(path));
    InstanceGuard next(m_appA, m_fallback->path());
    QVERIFY(!next.previousInstance());
}

void TestInstanceGuard::otherSettingsFolderDoesNotCollide()
{
    InstanceGuard a(m_appA, m_fallback->path());
    InstanceGuard b(m_appB, m_fallback->path());
    QVERIFY(!a.previousInstance());
    QVERIFY(!b.previousInstance());
    // Each settings folder has its own lock file, so guards for "a" and "b" never collide.
    QVERIFY(a.lockFilePath() != b.lockFilePath());
}

void TestInstanceGuard::sameFolderSpelledDifferently()
{
    // A symbolic link to "a". Together with "b/../a/." and "a/", this gives three spellings that
    // must all lead to the same lock as the plain path.
    const QString link = m_folders->filePath(QStringLiteral("link-to-a"));
    QVERIFY(QFile::link(m_appA, link));
    InstanceGuard plain(m_appA, m_fallback->path());
    QVERIFY(!plain.previousInstance());
    InstanceGuard viaDots(m_appB + QStringLiteral("/../a/."), m_fallback->path());
    InstanceGuard viaLink(link, m_fallback->path());
    InstanceGuard withSeparator(m_appA + QStringLiteral("/"), m_fallback->path());
    QVERIFY(viaDots.previousInstance());
    QVERIFY(viaLink.previousInstance());
    QVERIFY(withSeparator.previousInstance());
}

void TestInstanceGuard::killedHolderTakenOver()
{
    QString answer;
    const std::unique_ptr<QProcess> holder = startHolder(m_appA, &answer);
    QCOMPARE(answer, QStringLiteral("held"));
    {
        // Scoped so that, when guard is made, the only earlier claim is the killed child's.
        InstanceGuard whileAlive(m_appA, m_fallback->path());
        QVERIFY(whileAlive.previousInstance());
    }
    ::kill(pid_t(holder->processId()), SIGKILL);
    // Waiting ensures the holder is really dead before the new guard looks at its lock.
    QVERIFY(holder->waitForFinished(10000));
    InstanceGuard guard(m_appA, m_fallback->path());
    QVERIFY(QFileInfo::exists(guard.lockFilePath())); // the killed copy's lock is still there
    // A lock left by a dead process does not count as another copy.
    QVERIFY(!guard.previousInstance());
}

void TestInstanceGuard::liveHolderInOtherProcessRefuses()
{
    InstanceGuard mine(m_appA, m_fallback->path());
    QVERIFY(!mine.previousInstance());
    QString answer;
    const std::unique_ptr<QProcess> other = startHolder(m_appA, &answer);
    QCOMPARE(answer, QStringLiteral("refused"));
    // Closing its stdin ends the child's read loop, so it releases its guard and exits with 0.
    other->closeWriteChannel();
    QVERIFY(other->waitForFinished(10000));

    QString elsewhere;
    const std::unique_ptr<QProcess> unrelated = startHolder(m_appB, &elsewhere);
    QCOMPARE(elsewhere, QStringLiteral("held"));
    unrelated->closeWriteChannel();
    QVERIFY(unrelated->waitForFinished(10000));
}

void TestInstanceGuard::racingStartsLeaveOneHolder()
{
    std::vector<std::unique_ptr<QProcess>> copies;
    // All five are started before any answer is read, so their attempts on the same folder can
    // overlap.
    for (int i = 0; i < 5; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(HolderArgument), m_appA, m_fallback->path()});
        copies.push_back(std::move(process));
    }
    int held = 0, refused = 0;
    for (auto &process : copies) {
        QVERIFY(process->waitForStarted(10000));
        // canReadLine() is checked first: if the line is already buffered, waitForReadyRead()
        // would wait for more data that never comes.
        QVERIFY(process->canReadLine() || process->waitForReadyRead(20000));
        const QByteArray answer = process->readLine().trimmed();
        // Each comparison adds 1 when it matches and 0 otherwise.
        held += answer == "held";
        refused += answer == "refused";
    }
    // No child is let go until every answer is read, so the one that holds keeps its lock while
    // the others ask.
    for (auto &process : copies) {
        process->closeWriteChannel();
        QVERIFY(process->waitForFinished(10000));
    }
    QCOMPARE(held, 1);
    QCOMPARE(refused, 4);
}

using Environment = QList<QPair<QString, QString>>; // name, value; an empty value unsets it
// Needed so Environment can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Environment)

// Two starts for the same settings folder find each other, whatever each one's environment
// says about runtime, temporary and home folders.
void TestInstanceGuard::environmentDoesNotMatter_data()
{
    QTest::addColumn<Environment>("first");
    QTest::addColumn<Environment>("second");

    // An existing folder to offer as XDG_RUNTIME_DIR.
    const QString runtime = QDir::tempPath();
    QTest::newRow("runtime folder, then none")
        << Environment{{QStringLiteral("XDG_RUNTIME_DIR"), runtime}}
        << Environment{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}};
    QTest::newRow("no runtime folder, then one")
        << Environment{{QStringLiteral("XDG_RUNTIME_DIR"), QString()}}
        << Environment{{QStringLiteral("XDG_RUNTIME_DIR"), runtime}};
    // The second start differs in both: TMPDIR under the runtime folder and HOME unset.
    QTest::newRow("other TMPDIR and HOME")
        << Environment{{QStringLiteral("TMPDIR"), QStringLiteral("/tmp")},
                       {QStringLiteral("HOME"), QStringLiteral("/root")}}
        << Environment{{QStringLiteral("TMPDIR"), runtime + QStringLiteral("/elsewhere")},
                       {QStringLiteral("HOME"), QString()}};
}

void TestInstanceGuard::environmentDoesNotMatter()
{
    QFETCH(Environment, first);
    QFETCH(Environment, second);

    // Starts from the test's own environment. Each pair sets the variable, or removes it when the
    // value is empty: {"HOME", ""} unsets HOME.
    const auto environmentOf = [](const Environment &changes) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto &[name, value] : changes) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        return environment;
    };
    QString answer;
    const std::unique_ptr<QProcess> holder = startHolder(m_appA, &answer, environmentOf(first));
    QCOMPARE(answer, QStringLiteral("held"));
    QString secondAnswer;
    const std::unique_ptr<QProcess> other =
        startHolder(m_appA, &secondAnswer, environmentOf(second));
    // A refusal shows both children reached the same lock despite their different environments.
    QCOMPARE(secondAnswer, QStringLiteral("refused"));
    other->closeWriteChannel();
    holder->closeWriteChannel();
    QVERIFY(other->waitForFinished(10000));
    QVERIFY(holder->waitForFinished(10000));
}

// A settings folder that cannot hold the lock (here: a plain file in its place) locks in
// the fallback place, where two starts still find each other.
void TestInstanceGuard::unusableFolderFallsBack()
{
    // A plain file stands where the settings folder should be, so no lock can be made inside it.
    const QString file = m_folders->filePath(QStringLiteral("plain"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    InstanceGuard first(file, m_fallback->path());
    QVERIFY(!first.previousInstance());
    // The lock's folder must be the fallback. Both sides are made absolute so the two spellings
    // compare equal.
    QCOMPARE(QFileInfo(first.lockFilePath()).absolutePath(),
             QFileInfo(m_fallback->path()).absoluteFilePath());
    InstanceGuard second(file, m_fallback->path());
    QVERIFY(second.previousInstance());
    // Another unusable settings path, which also locks in the fallback, is not refused by first's
    // lock there.
    InstanceGuard unrelated(m_appA + QStringLiteral("/missing"), m_fallback->path());
    QVERIFY(!unrelated.previousInstance());
}

// No lock at all says nothing about another copy.
void TestInstanceGuard::noUsableLockDoesNotRefuse()
{
    const QString file = m_folders->filePath(QStringLiteral("plain"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The fallback is the same plain file, so neither place can hold a lock, and the guard still
    // answers that no other copy runs.
    InstanceGuard guard(file, file);
    QVERIFY(!guard.previousInstance());
}

int main(int argc, char **argv)
{
    // Holder mode is chosen before any QCoreApplication or test object exists: holderMain builds
    // its own application, and no test function runs in a child.
    if (argc > 1 && std::strcmp(argv[1], HolderArgument) == 0)
        return holderMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstanceGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instanceguard.moc"
