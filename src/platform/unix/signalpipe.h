// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// Turns SIGTERM, SIGINT and SIGHUP into terminationRequested(), emitted from the event
// loop, instead of ending the process at once: the handler only writes a byte to a socket
// pair (async-signal-safe), and a socket notifier reads the other end.
//
// One pipe handles the signals at a time: the newest one made. When it goes, the signals
// get their default action back.
class SignalPipe : public QObject
{
    Q_OBJECT

public:
    explicit SignalPipe(QObject *parent = nullptr);
    ~SignalPipe() override;

signals:
    void terminationRequested();

private:
    void onReadable();
};
