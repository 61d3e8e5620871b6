// SPDX-License-Identifier: MIT
#include "platform/unix/signalpipe.h"

#include "platform/logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Made once and kept for the life of the process, so that a signal that arrives while a
// pipe is being replaced still finds an open socket.
int g_sockets[2] = {-1, -1};
SignalPipe *g_owner = nullptr;

void onSignal(int)
{
    // The handler saves and restores errno, so that write() cannot change errno for the code the
    // signal interrupted.
    const int saved = errno;
    const char byte = 1;
    // The socket is non-blocking, so with a full buffer the write fails at once rather than
    // stalling the handler; a byte already waiting is enough.
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = saved;
}

void setDisposition(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : HandledSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

SignalPipe::SignalPipe(QObject *parent) : QObject(parent)
{
    // The pair is made only by the first pipe; later pipes reuse it, and on failure no handlers
    // are installed.
    if (g_sockets[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_sockets) != 0) {
        qCWarning(lcPlatform, "no socket pair for the termination signals: %s",
                  std::strerror(errno));
        g_sockets[0] = g_sockets[1] = -1;
        return;
    }
    auto *notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalPipe::onReadable);
    g_owner = this;
    // The handlers are installed only after the notifier exists, so a signal's byte always has a
    // reader.
    setDisposition(onSignal);
}

SignalPipe::~SignalPipe()
{
    // Only the current owner restores the defaults; an older pipe going away leaves the newest in
    // charge.
    if (g_owner == this) {
        setDisposition(SIG_DFL);
        g_owner = nullptr;
    }
}

void SignalPipe::onReadable()
{
    char buffer[64];
    // The loop drains every waiting byte, so several signals in a row give a single
    // terminationRequested(); it stops when read() finds nothing more.
    while (::read(g_sockets[1], buffer, sizeof buffer) > 0) {
    }
    emit terminationRequested();
}
