// SPDX-License-Identifier: MIT
#include "host/actionserver.h"

#include "host/fieldsserver.h"
#include "platform/logging.h"

#include <QFile>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The longest thing a peer may send: a word and its line break.
constexpr qsizetype MaxRequestBytes = 16;
// A peer that sends no whole word is dropped after this.
constexpr int PeerTimeoutMs = 1000;

// One table serves both fromWord and word, so the two directions agree; matching is exact, so
// "Next" or "next " is no action.
constexpr std::array<std::pair<FillAction, QStringView>, 3> Words = {{
    {FillAction::Next, u"next"},
    {FillAction::Back, u"back"},
    {FillAction::Restart, u"restart"},
}};

} // namespace

namespace ActionSocket {

// Nullopt for any word not in the table, the empty one included.
std::optional<FillAction> fromWord(QStringView word)
{
    for (const auto &[action, name] : Words) {
        if (word == name)
            return action;
    }
    return std::nullopt;
}

QString word(FillAction action)
{
    // Empty when the action has no word in the table.
    for (const auto &[known, name] : Words) {
        if (known == action)
            return name.toString();
    }
    return {};
}

QString path(const QString &settingsFolder)
{
    // Same folder and hash as the fields socket; only the kind differs, so each settings folder
    // has its own actions socket.
    return FieldsSocket::path(settingsFolder, u"actions");
}

bool send(const QString &socketPath, FillAction action, QString *error)
{
    const QByteArray name = QFile::encodeName(socketPath);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the zeroed address supplies, hence
    // the check with >= and not >.
    if (name.size() >= qsizetype(sizeof address.sun_path)) {
        *error = u"the socket's path is too long: "_s + socketPath;
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Back gives "back\n", five bytes, well under the server's MaxRequestBytes of 16.
    const QByteArray line = word(action).toLatin1() + '\n';
    // ENOENT (no socket file) and ECONNREFUSED (a file that nobody listens on) both read as no
    // running program; other errors name the path.
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (!sent) {
        *error = errno == ENOENT || errno == ECONNREFUSED
                     ? u"Quillet is not running"_s
                     : QString::fromLocal8Bit(std::strerror(errno)) + u": "_s + socketPath;
    } else if (::send(fd, line.constData(), static_cast<size_t>(line.size()), MSG_NOSIGNAL) !=
               line.size()) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        // MSG_NOSIGNAL turns a closed peer into an error instead of a signal, and a short send
        // counts as failure too.
        sent = false;
    }
    ::close(fd);
    return sent;
}

} // namespace ActionSocket

ActionServer::~ActionServer()
{
    m_server.close();
}

bool ActionServer::listen(const QString &path)
{
    // UniqueConnection keeps a second call of listen from connecting serve twice.
    connect(&m_server, &QLocalServer::newConnection, this, &ActionServer::serve,
            Qt::UniqueConnection);
    return FieldsSocket::listen(m_server, path, "the --action command");
}

QString ActionServer::path() const
{
    return m_server.fullServerName();
}

void ActionServer::serve()
{
    // nextOwnPeer has already refused peers of other users; the loop takes every connection
    // pending now.
    while (QLocalSocket *peer = FieldsSocket::nextOwnPeer(m_server, "the --action command")) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // A peer that sends no whole word in time is aborted, and the disconnected connection then
        // deletes it.
        QTimer::singleShot(PeerTimeoutMs, peer, [peer] { peer->abort(); });
        const auto take = [this, peer] {
            // Peeks without reading, so a word that arrives in pieces, "rest" then "art\n", is
            // looked at again whole on the next readyRead.
            const QByteArray got = peer->peek(MaxRequestBytes);
            const qsizetype end = got.indexOf('\n');
            if (end < 0) {
                // Sixteen bytes with no line break cannot be a word of the table, so the peer is
                // dropped.
                if (got.size() >= MaxRequestBytes) {
                    qCWarning(lcPlatform) << "the --action socket: a request too long, dropped";
                    peer->abort();
                }
                return;
            }
            const QString asked = QString::fromLatin1(got.left(end));
            // One word per connection: anything after the first line break is discarded with the
            // peer.
            peer->abort();
            if (const std::optional<FillAction> action = ActionSocket::fromWord(asked))
                emit actionAsked(*action);
            else
                qCWarning(lcPlatform) << "the --action socket: no such action:" << asked;
        };
        // The handler runs for each later readyRead; bytes that came before this connection are
        // taken just below.
        connect(peer, &QLocalSocket::readyRead, this, take);
        // What came with the connection, before the signal was connected.
        if (peer->bytesAvailable() > 0)
            take();
    }
}
