// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>

// A single-shot timer as the settings saver needs it: the program's runs on the event loop
// (QtSaveTimer), tests drive one on a clock of their own. It runs only while a save is
// pending, so an idle program is never woken up by it.
class SaveTimer
{
public:
    virtual ~SaveTimer() = default;

    // Starts the timer, or starts it again from now: it fires once, after milliseconds,
    // unless it is stopped or started again first.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    // What runs when the timer fires.
    void setTimeout(std::function<void()> timeout) { m_timeout = std::move(timeout); }

protected:
    void fire()
    {
        if (m_timeout)
            m_timeout();
    }

private:
    std::function<void()> m_timeout;
};
