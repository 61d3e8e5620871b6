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

const char HolderArgument[] = "--hold-lock";

// Run as a child: takes the guard for programFolder with its lock in lockFolder, prints
// "held" or "refused", then keeps it until stdin closes or the process is killed.
int holderMain(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication app(argc, argv);
    InstanceGuard guard(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::printf("%s\n", guard.previousInstance() ? "refused" : "held");
    std::fflush(stdout);
    char line[16];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}

} // namespace

class TestInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void secondHolderRefused();
    void answerIsKept();
    void oldLockOfLiveHolderIsNotStale();
    void releasedOnDestruction();
    void otherProgramFolderDoesNotCollide();
    void sameFolderSpelledDifferently();
    void killedHolderTakenOver();
    void liveHolderInOtherProcessRefuses();
    void racingStartsLeaveOneHolder();
    void runtimeFolderByDefault();
    void unusableLockFolderDoesNotRefuse();

private:
    // Starts a holder process and waits for its answer.
    std::unique_ptr<QProcess> startHolder(const QString &programFolder, QString *answer);

    std::unique_ptr<QTemporaryDir> m_locks;
    std::unique_ptr<QTemporaryDir> m_programs;
    QString m_appA;
    QString m_appB;
};

void TestInstanceGuard::init()
{
    m_locks = std::make_unique<QTemporaryDir>();
    m_programs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_locks->isValid() && m_programs->isValid());
    m_appA = m_programs->filePath(QStringLiteral("a"));
    m_appB = m_programs->filePath(QStringLiteral("b"));
    QVERIFY(QDir().mkdir(m_appA) && QDir().mkdir(m_appB));
}

std::unique_ptr<QProcess> TestInstanceGuard::startHolder(const QString &programFolder,
                                                         QString *answer)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(HolderArgument), programFolder, m_locks->path()});
    if (process->waitForStarted(10000) && process->waitForReadyRead(20000))
        *answer = QString::fromLatin1(process->readLine()).trimmed();
    return process;
}

void TestInstanceGuard::secondHolderRefused()
{
    InstanceGuard first(m_appA, m_locks->path());
    InstanceGuard second(m_appA, m_locks->path());
    QVERIFY(!first.previousInstance());
    QVERIFY(second.previousInstance());
    QCOMPARE(second.lockFilePath(), first.lockFilePath());
    QVERIFY(QFileInfo(first.lockFilePath()).fileName().startsWith(QLatin1String("quillet-")));
}

void TestInstanceGuard::answerIsKept()
{
    InstanceGuard second(m_appA, m_locks->path());
    {
        InstanceGuard first(m_appA, m_locks->path());
        QVERIFY(!first.previousInstance());
        QVERIFY(second.previousInstance());
    }
    // The first copy is gone, but the answer given at start-up stands.
    QVERIFY(second.previousInstance());
}

// A copy may run for days: the age of its lock must not make it look abandoned.
void TestInstanceGuard::oldLockOfLiveHolderIsNotStale()
{
    InstanceGuard first(m_appA, m_locks->path());
    QVERIFY(!first.previousInstance());
    QFile lock(first.lockFilePath());
    QVERIFY(lock.open(QIODevice::ReadWrite));
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    QVERIFY(lock.setFileTime(longAgo, QFileDevice::FileModificationTime));
    lock.close();
    InstanceGuard second(m_appA, m_locks->path());
    QVERIFY(second.previousInstance());
}

void TestInstanceGuard::releasedOnDestruction()
{
    QString path;
    {
        InstanceGuard first(m_appA, m_locks->path());
        QVERIFY(!first.previousInstance());
        path = first.lockFilePath();
        QVERIFY(QFileInfo::exists(path));
    }
    QVERIFY(!QFileInfo::exists(path));
    InstanceGuard next(m_appA, m_locks->path());
    QVERIFY(!next.previousInstance());
}

void TestInstanceGuard::otherProgramFolderDoesNotCollide()
{
    InstanceGuard a(m_appA, m_locks->path());
    InstanceGuard b(m_appB, m_locks->path());
    QVERIFY(a.lockFilePath() != b.lockFilePath());
    QVERIFY(!a.previousInstance());
    QVERIFY(!b.previousInstance());
}

void TestInstanceGuard::sameFolderSpelledDifferently()
{
    const QString link = m_programs->filePath(QStringLiteral("link-to-a"));
    QVERIFY(QFile::link(m_appA, link));
    InstanceGuard plain(m_appA, m_locks->path());
    InstanceGuard viaDots(m_appB + QStringLiteral("/../a/."), m_locks->path());
    InstanceGuard viaLink(link, m_locks->path());
    QCOMPARE(viaDots.lockFilePath(), plain.lockFilePath());
    QCOMPARE(viaLink.lockFilePath(), plain.lockFilePath());
}

void TestInstanceGuard::killedHolderTakenOver()
{
    QString answer;
    const std::unique_ptr<QProcess> holder = startHolder(m_appA, &answer);
    QCOMPARE(answer, QStringLiteral("held"));
    {
        InstanceGuard whileAlive(m_appA, m_locks->path());
        QVERIFY(whileAlive.previousInstance());
    }
    ::kill(pid_t(holder->processId()), SIGKILL);
    QVERIFY(holder->waitForFinished(10000));
    InstanceGuard guard(m_appA, m_locks->path());
    QVERIFY(QFileInfo::exists(guard.lockFilePath())); // the killed copy's lock is still there
    QVERIFY(!guard.previousInstance());
}

void TestInstanceGuard::liveHolderInOtherProcessRefuses()
{
    InstanceGuard mine(m_appA, m_locks->path());
    QVERIFY(!mine.previousInstance());
    QString answer;
    const std::unique_ptr<QProcess> other = startHolder(m_appA, &answer);
    QCOMPARE(answer, QStringLiteral("refused"));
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
    for (int i = 0; i < 5; ++i) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(HolderArgument), m_appA, m_locks->path()});
        copies.push_back(std::move(process));
    }
    int held = 0, refused = 0;
    for (auto &process : copies) {
        QVERIFY(process->waitForStarted(10000));
        QVERIFY(process->canReadLine() || process->waitForReadyRead(20000));
        const QByteArray answer = process->readLine().trimmed();
        held += answer == "held";
        refused += answer == "refused";
    }
    for (auto &process : copies) {
        process->closeWriteChannel();
        QVERIFY(process->waitForFinished(10000));
    }
    QCOMPARE(held, 1);
    QCOMPARE(refused, 4);
}

void TestInstanceGuard::runtimeFolderByDefault()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    InstanceGuard guard(m_appA);
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(QFileInfo(guard.lockFilePath()).absolutePath(),
             QFileInfo(runtime.path()).absoluteFilePath());
    QVERIFY(!guard.previousInstance());
    QVERIFY(QFileInfo::exists(guard.lockFilePath()));
}

// A lock that cannot be made at all says nothing about another copy.
void TestInstanceGuard::unusableLockFolderDoesNotRefuse()
{
    const QString file = m_locks->filePath(QStringLiteral("plain"));
    QFile plain(file);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    InstanceGuard guard(m_appA, file);
    QVERIFY(!guard.previousInstance());
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], HolderArgument) == 0)
        return holderMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstanceGuard test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instanceguard.moc"
