// SPDX-License-Identifier: MIT
#include "support/threadedclipboard.h"

#include <chrono>
#include <thread>

// m_emitter has no parent so that it can move to m_thread; the mailbox callback wakes that thread
// through resultsWaiting.
ThreadedClipboard::ThreadedClipboard(QObject *parent)
    : Clipboard(parent), m_emitter(new QObject),
      m_results([this] { emit resultsWaiting(QPrivateSignal()); })
{
    m_thread.setObjectName(QStringLiteral("fake clipboard"));
    m_emitter->moveToThread(&m_thread);
    // With m_emitter as context and a queued connection, emitResults runs on m_thread.
    connect(
        this, &ThreadedClipboard::resultsWaiting, m_emitter, [this] { emitResults(); },
        Qt::QueuedConnection);
    m_thread.start();
}

ThreadedClipboard::~ThreadedClipboard()
{
    m_results.close();
    m_thread.stop();
    // m_emitter is deleted only after m_thread has been stopped, since its events run there.
    delete m_emitter;
}

void ThreadedClipboard::read()
{
    setFromOutside(m_text);
}

void ThreadedClipboard::setFromOutside(const std::optional<QString> &text, bool tooLarge)
{
    m_text = text;
    report(m_latest.load() + 1, text, tooLarge);
}

void ThreadedClipboard::report(quint64 change, const std::optional<QString> &text, bool tooLarge)
{
    quint64 latest = m_latest.load();
    // m_latest is raised to change only when higher; a failed exchange reloads latest and retries.
    // With latest 5, report(3) leaves it at 5.
    while (latest < change && !m_latest.compare_exchange_weak(latest, change)) {
    }
    // Counting before the result is put makes flush wait for this result too.
    ++m_reported;
    m_results.put(ClipboardText{change, text, tooLarge});
}

void ThreadedClipboard::emitResults()
{
    for (const ClipboardText &result : m_results.takeAll()) {
        emit textRead(result);
        ++m_emitted;
    }
}

void ThreadedClipboard::flush()
{
    // Polls every millisecond until the emit count catches up with the report count.
    while (m_emitted.load() < m_reported.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
