// SPDX-License-Identifier: MIT
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>

// The next-field, back and restart keys' actions, asked of the running Quillet by
// `quillet --action next|back|restart`: the command that a desktop's own key binding runs
// where Quillet cannot grab a key itself (a Wayland desktop). The word travels over a local
// socket beside the browser extension's (FieldsSocket: a folder only the user can open,
// peers of the user's uid only), one word a connection.
enum class FillAction {
    Next,
    Back,
    Restart,
};

namespace ActionSocket {

// The word of an action on the command line and the socket ("next", "back", "restart").
std::optional<FillAction> fromWord(QStringView word);
QString word(FillAction action);

// Where the socket of the Quillet whose settings live in settingsFolder is.
QString path(const QString &settingsFolder);

// Hands action to the Quillet listening at socketPath and returns at once: the running
// Quillet does the rest. Plain sockets, no event loop: a connection to a local socket
// that listens is made at once, and the few bytes fit its buffer. False, with error set,
// when no Quillet listens there.
bool send(const QString &socketPath, FillAction action, QString *error);

} // namespace ActionSocket

class ActionServer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ActionServer() override;

    // Listens at path (see FieldsSocket::listen). False, with a log line, when it cannot.
    bool listen(const QString &path);
    QString path() const;

signals:
    // A peer of the user's asked for action.
    void actionAsked(FillAction action);

private:
    void serve();

    QLocalServer m_server;
};
