// SPDX-License-Identifier: MIT
#pragma once

#include <QThread>

#include <atomic>

// A QThread with an event loop whose end its owner joins with stop(). QThread::wait() waits
// on Qt's own locks, which a race checker cannot see in a Qt not built for it: everything
// the thread did would look unordered with what its owner does after the wait (free the
// objects the thread used, say). The flag below orders the two where the checker sees it.
class JoinedThread : public QThread
{
public:
    using QThread::QThread;
    ~JoinedThread() override { stop(); }

    // Ends the event loop and waits until the thread has ended; what it did is then ordered
    // before what the caller does next. Safe to call again.
    void stop()
    {
        quit();
        wait();
        [[maybe_unused]] const bool ended = m_ended.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        QThread::run();
        m_ended.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> m_ended{false};
};
