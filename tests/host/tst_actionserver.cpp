// SPDX-License-Identifier: MIT
// `quillet --action` and the running Quillet's end of it: each word a peer sends arrives as
// its action, once; anything else, or nothing, arrives as nothing; with no Quillet the
// command says so at once.
#include "host/actionserver.h"
#include "host/fieldsserver.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
Q_DECLARE_METATYPE(FillAction)

class TestActionServer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_runtime = std::make_unique<QTemporaryDir>();
        QVERIFY(m_runtime->isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    }

    // Beside the extension's socket, one for each settings folder.
    void path()
    {
        const QString actions = ActionSocket::path(u"/home/u/.config/Quillet"_s);
        QCOMPARE(QFileInfo(actions).path(),
                 QFileInfo(FieldsSocket::path(u"/home/u/.config/Quillet"_s)).path());
        QVERIFY(actions != FieldsSocket::path(u"/home/u/.config/Quillet"_s));
        QVERIFY(actions != ActionSocket::path(u"/opt/quillet"_s));
    }

    void sentActionArrives_data()
    {
        QTest::addColumn<FillAction>("action");
        QTest::newRow("next") << FillAction::Next;
        QTest::newRow("back") << FillAction::Back;
        QTest::newRow("restart") << FillAction::Restart;
    }
    void sentActionArrives()
    {
        QFETCH(FillAction, action);
        ActionServer server;
        QSignalSpy asked(&server, &ActionServer::actionAsked);
        const QString path = ActionSocket::path(m_runtime->path());
        QVERIFY(server.listen(path));
        QString error;
        QVERIFY2(ActionSocket::send(path, action, &error), qPrintable(error));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).value<FillAction>(), action);
        // Two commands in a row: two actions, in order.
        QVERIFY(ActionSocket::send(path, FillAction::Next, &error));
        QVERIFY(ActionSocket::send(path, FillAction::Back, &error));
        QTRY_COMPARE(asked.size(), 3);
        QCOMPARE(asked.at(1).at(0).value<FillAction>(), FillAction::Next);
        QCOMPARE(asked.at(2).at(0).value<FillAction>(), FillAction::Back);
    }

    // What a peer other than the command may send: nothing comes of it, and the server
    // goes on serving.
    void otherBytesAreNoAction_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown word") << QByteArray("submit\n");
        QTest::newRow("word in capitals") << QByteArray("NEXT\n");
        QTest::newRow("no line break, then closed") << QByteArray("next");
        QTest::newRow("too long") << QByteArray(4096, 'n');
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("a NUL inside") << QByteArray("ne\0xt\n", 6);
    }
    void otherBytesAreNoAction()
    {
        QFETCH(QByteArray, bytes);
        ActionServer server;
        QSignalSpy asked(&server, &ActionServer::actionAsked);
        const QString path = ActionSocket::path(m_runtime->path());
        QVERIFY(server.listen(path));
        {
            QLocalSocket peer;
            peer.connectToServer(path);
            QVERIFY(peer.waitForConnected(5000));
            peer.write(bytes);
            peer.waitForBytesWritten(5000);
            peer.disconnectFromServer();
        }
        // A real command after it is served: the one before came to nothing.
        QString error;
        QVERIFY(ActionSocket::send(path, FillAction::Restart, &error));
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).value<FillAction>(), FillAction::Restart);
    }

    void noQuillet()
    {
        QString error;
        QVERIFY(!ActionSocket::send(ActionSocket::path(u"/nowhere"_s), FillAction::Next, &error));
        QCOMPARE(error, u"Quillet is not running"_s);
    }

    // A folder open to others is not listened in.
    void folderOpenToOthers()
    {
        const QString path = ActionSocket::path(m_runtime->path());
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(QFile::setPermissions(QFileInfo(path).path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther));
        ActionServer server;
        QVERIFY(!server.listen(path));
    }

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
};

QTEST_GUILESS_MAIN(TestActionServer)
#include "tst_actionserver.moc"
