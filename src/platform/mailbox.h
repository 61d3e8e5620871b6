// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

// Hands values from any thread to one receiving thread. The values wait here, under a lock
// of this program's own, and the receiver is only woken (a queued call with no arguments
// that then takes everything): so what a value holds is never handed over inside Qt's
// event queue, whose locks a race checker cannot see in a Qt not built for it, and a value
// is freed by whoever takes it, never by the queue.
template <typename T> class Mailbox
{
public:
    // wake: called when a value arrives in an empty box, under the box's lock, on the
    // putting thread; it must only schedule takeAll() on the receiving thread.
    explicit Mailbox(std::function<void()> wake) : m_wake(std::move(wake)) {}

    // Adds a value and wakes the receiver when the box was empty. After close(), drops
    // the value and answers false.
    bool put(T value)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_wake)
            return false;
        m_values.push_back(std::move(value));
        if (m_values.size() == 1)
            m_wake();
        return true;
    }

    // Everything put so far, oldest first; the box is empty afterwards.
    std::deque<T> takeAll()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_values, {});
    }

    // No value is taken in any more and nobody is woken again; once it returns, no put()
    // is still under way. What waits is dropped.
    void close()
    {
        std::deque<T> dropped;
        {
            const std::lock_guard lock(m_mutex);
            m_wake = nullptr;
            dropped.swap(m_values);
        }
    }

private:
    std::mutex m_mutex;
    std::function<void()> m_wake;
    std::deque<T> m_values;
};
