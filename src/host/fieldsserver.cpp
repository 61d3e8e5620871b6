// SPDX-License-Identifier: MIT
#include "host/fieldsserver.h"

#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A peer that connected and never read its answer is dropped after this.
constexpr int PeerTimeoutMs = 5000;
// The running Quillet's answer is at most a little above the browser's 1 MB; anything
// much larger is no answer of ours.
constexpr qsizetype MaxAnswerBytes = qsizetype(16) << 20;

} // namespace

namespace FieldsSocket {

QString path(const QString &settingsFolder)
{
    return path(settingsFolder, u"fields");
}

QString path(const QString &settingsFolder, QStringView kind)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QDir::isAbsolutePath(runtime)
                               ? runtime + QStringLiteral("/quillet")
                               : QDir::tempPath() + QStringLiteral("/quillet-%1").arg(::geteuid());
    const QByteArray hash =
        QCryptographicHash::hash(settingsFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + u'/' + kind + u'-' + QString::fromLatin1(hash.left(16)) +
           QStringLiteral(".sock");
}

bool prepareFolder(const QString &socketPath, QString *error)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(socketPath).path());
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make ") + QFile::decodeName(folder) + QStringLiteral(": ") +
                 QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info = {};
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = QFile::decodeName(folder) +
                 QStringLiteral(" is not a folder of this user's, closed to others");
        return false;
    }
    return true;
}

bool peerIsOwnUser(qintptr fd)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::geteuid();
}

bool listen(QLocalServer &server, const QString &path, const char *what)
{
    QString error;
    if (!prepareFolder(path, &error)) {
        qCWarning(lcPlatform).noquote() << u"no socket for"_s << what << u":"_s << error;
        return false;
    }
    QLocalServer::removeServer(path);
    if (!server.listen(path)) {
        qCWarning(lcPlatform).noquote()
            << u"no socket for"_s << what << u":"_s << server.errorString();
        return false;
    }
    return true;
}

QLocalSocket *nextOwnPeer(QLocalServer &server, const char *what)
{
    while (QLocalSocket *peer = server.nextPendingConnection()) {
        if (peerIsOwnUser(peer->socketDescriptor()))
            return peer;
        qCWarning(lcPlatform).noquote()
            << u"refused a peer of another user on the socket for"_s << what;
        peer->abort();
        peer->deleteLater();
    }
    return nullptr;
}

std::optional<QByteArray> ask(const QString &socketPath, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath, QIODevice::ReadOnly);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return std::nullopt;
    QByteArray answer;
    while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        answer += socket.readAll();
        if (answer.size() > MaxAnswerBytes)
            return std::nullopt;
    }
    answer += socket.readAll();
    // Closed by the server once all was written; still open means it is stuck midway.
    if (socket.state() != QLocalSocket::UnconnectedState || answer.isEmpty())
        return std::nullopt;
    return answer;
}

} // namespace FieldsSocket

FieldsServer::FieldsServer(std::function<QByteArray()> answer, QObject *parent)
    : QObject(parent), m_answer(std::move(answer))
{
    // No socket options: the folder that holds the socket is this user's, closed to others
    // (prepareFolder checks it) and each peer's uid is checked, which is what they would add.
    // With options Qt makes the socket in a temporary folder and renames it into place, a
    // rename at every start beside the one of the settings' save.
    connect(&m_server, &QLocalServer::newConnection, this, &FieldsServer::serve);
}

FieldsServer::~FieldsServer()
{
    m_server.close();
}

bool FieldsServer::listen(const QString &path)
{
    return FieldsSocket::listen(m_server, path, "the browser extension");
}

QString FieldsServer::path() const
{
    return m_server.fullServerName();
}

void FieldsServer::serve()
{
    while (QLocalSocket *peer = FieldsSocket::nextOwnPeer(m_server, "the browser extension")) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(PeerTimeoutMs, peer, [peer] { peer->abort(); });
        peer->write(m_answer());
        // Closes once the bytes are written, from the event loop.
        peer->disconnectFromServer();
    }
}
