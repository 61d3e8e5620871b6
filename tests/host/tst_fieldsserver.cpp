// SPDX-License-Identifier: MIT
// The running Quillet's side of the socket: a peer of the user's is sent the answer and the
// connection closes; the asking side gives up on no server rather than waiting.
#include "host/fieldsserver.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

class TestFieldsServer : public QObject
{
    Q_OBJECT

private slots:
    // A runtime folder of each test's own.
    void init()
    {
        m_runtimeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtimeDir->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // One socket a settings folder, in a folder only the user can open.
    void pathAndFolder()
    {
        const QString a = FieldsSocket::path(u"/home/u/.config/Quillet"_s);
        QCOMPARE(a, FieldsSocket::path(u"/home/u/.config/Quillet"_s));
        QVERIFY(a != FieldsSocket::path(u"/opt/quillet"_s));
        QCOMPARE(QFileInfo(a).path(), m_runtime.path() + u"/quillet"_s);
        QString error;
        QVERIFY2(FieldsSocket::prepareFolder(a, &error), qPrintable(error));
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(a).path()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        // A folder open to others is not used.
        QVERIFY(::chmod(QFile::encodeName(QFileInfo(a).path()).constData(), 0755) == 0);
        QVERIFY(!FieldsSocket::prepareFolder(a, &error));
    }

    // The answer as it is when the peer connects, whole, however large; the asking side
    // blocks, so it runs on a thread of its own while the server's event loop serves.
    void peerGetsTheAnswer()
    {
        QByteArray answer = "first";
        FieldsServer server([&answer] { return answer; });
        const QString path = FieldsSocket::path(m_runtime.path());
        QVERIFY(server.listen(path));
        QCOMPARE(askWhileServing(path), std::optional<QByteArray>("first"));
        answer = QByteArray(3 << 20, 'x');
        QCOMPARE(askWhileServing(path), std::optional<QByteArray>(answer));
    }

    // A socket left behind by a Quillet that was killed does not keep the next from serving.
    void staleSocketIsReplaced()
    {
        const QString path = FieldsSocket::path(m_runtime.path());
        {
            FieldsServer first([] { return QByteArray("old"); });
            QVERIFY(first.listen(path));
        }
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        FieldsServer second([] { return QByteArray("new"); });
        QVERIFY(second.listen(path));
        QCOMPARE(askWhileServing(path), std::optional<QByteArray>("new"));
    }

    void noServer()
    {
        QCOMPARE(FieldsSocket::ask(FieldsSocket::path(u"/nowhere"_s), 5000), std::nullopt);
    }

    // A server that accepts and never answers: the asking side gives up at its deadline.
    void stuckServerTimesOut()
    {
        QLocalServer stuck;
        const QString path = FieldsSocket::path(u"/stuck"_s);
        QString error;
        QVERIFY(FieldsSocket::prepareFolder(path, &error));
        QLocalServer::removeServer(path);
        QVERIFY(stuck.listen(path));
        QCOMPARE(askWhileServing(path, 200), std::nullopt);
    }

    void ownPeerIsOwnUser()
    {
        FieldsServer server([] { return QByteArray("x"); });
        const QString path = FieldsSocket::path(m_runtime.path());
        QVERIFY(server.listen(path));
        QLocalSocket client;
        client.connectToServer(path);
        QVERIFY(client.waitForConnected(5000));
        QVERIFY(FieldsSocket::peerIsOwnUser(client.socketDescriptor()));
        QVERIFY(!FieldsSocket::peerIsOwnUser(-1));
    }

private:
    std::optional<QByteArray> askWhileServing(const QString &path, int timeoutMs = 10000)
    {
        std::optional<QByteArray> result;
        std::atomic<bool> done = false;
        QThread *asker = QThread::create([&] {
            result = FieldsSocket::ask(path, timeoutMs);
            done = true;
        });
        asker->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 20000); }();
        asker->wait();
        delete asker;
        return result;
    }

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    struct Runtime
    {
        const TestFieldsServer *test;
        QString path() const { return test->m_runtimeDir->path(); }
    } m_runtime{this};
};

QTEST_GUILESS_MAIN(TestFieldsServer)
#include "tst_fieldsserver.moc"
