// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The local socket over which the running Quillet tells its native messaging host what the
// bar has loaded. The socket lies in a folder of the user's runtime folder that only the
// user can open, and the server also answers only peers of the user's own uid. A peer
// that connects is sent the answer (a JSON object) and the connection is closed: the
// GUI thread writes what it has in memory and never waits for the peer to read it.
namespace FieldsSocket {

// Where the socket of the Quillet whose settings live in settingsFolder is: one for each
// settings folder, as each has its own running copy. In $XDG_RUNTIME_DIR/quillet, else in
// the temporary folder's quillet-<uid>.
QString path(const QString &settingsFolder);
// The same for another socket of the running Quillet's: "<kind>-<hash>.sock" in that folder.
QString path(const QString &settingsFolder, QStringView kind);
// Makes the socket's folder (mode 0700), or checks the one there: the user's own, a
// folder, closed to others. False, with error set, when it cannot be used.
bool prepareFolder(const QString &socketPath, QString *error);

// Asks the running Quillet at socketPath; nullopt when none answers whole within
// timeoutMs (none runs, or it is stuck). Blocks: for the host process, never the GUI.
std::optional<QByteArray> ask(const QString &socketPath, int timeoutMs);

// Whether the peer of the connected local socket fd runs under this process's user.
bool peerIsOwnUser(qintptr fd);

// Makes server listen at path (prepareFolder, then the socket, replacing one that a
// Quillet which ended without closing left there: the single-instance lock says no other
// copy of these settings runs). False, with a log line naming what, when it cannot.
bool listen(QLocalServer &server, const QString &path, const char *what);
// The next pending peer of server that runs under this process's user, or nullptr; peers
// of other users are refused (and logged, naming what) on the way.
QLocalSocket *nextOwnPeer(QLocalServer &server, const char *what);

} // namespace FieldsSocket

class FieldsServer : public QObject
{
    Q_OBJECT

public:
    // answer makes the bytes a peer is sent, when it connects.
    explicit FieldsServer(std::function<QByteArray()> answer, QObject *parent = nullptr);
    ~FieldsServer() override;

    // Listens at path, replacing a socket that a Quillet which ended without closing left
    // there (the single-instance lock says no other copy of these settings runs). False,
    // with a log line, when it cannot.
    bool listen(const QString &path);
    QString path() const;

private:
    void serve();

    std::function<QByteArray()> m_answer;
    QLocalServer m_server;
};
