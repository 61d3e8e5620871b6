// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"
#include "platform/joinedthread.h"
#include "platform/mailbox.h"

#include <atomic>
#include <optional>

// A clipboard whose results come from a thread of its own, as the X11 reader's do: the
// receivers get them queued, so a test drives the real hand-off between threads. It counts
// a change as soon as it is told of it, before its result is emitted, as the reader does.
class ThreadedClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit ThreadedClipboard(QObject *parent = nullptr);
    // Ends the thread; results not emitted yet are dropped.
    ~ThreadedClipboard() override;

    bool clear() override { return true; }
    bool setText(const QString &) override { return true; }
    bool readsByItself() const override { return true; }
    // Reports the last text again as a change of its own.
    void read() override;
    quint64 latestChange() const override { return m_latest.load(); }

    // Another program puts text on the clipboard (nullopt: the read fails): a new change,
    // whose result the clipboard's thread emits.
    void setFromOutside(const std::optional<QString> &text, bool tooLarge = false);
    // The clipboard's thread emits a result of the given change, also an old one.
    void report(quint64 change, const std::optional<QString> &text, bool tooLarge = false);

    // Returns once every result reported so far has been emitted.
    void flush();

signals:
    // Wakes the clipboard's thread to emit what waits in m_results.
    void resultsWaiting(QPrivateSignal);

private:
    void emitResults();

    JoinedThread m_thread;
    QObject *m_emitter;               // lives on m_thread
    Mailbox<ClipboardText> m_results; // to m_thread
    std::atomic<quint64> m_latest{0};
    std::atomic<int> m_reported{0};
    std::atomic<int> m_emitted{0};
    std::optional<QString> m_text;
};
