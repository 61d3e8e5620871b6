// SPDX-License-Identifier: MIT
#include "settings/qtsavetimer.h"

QtSaveTimer::QtSaveTimer()
{
    m_timer.setSingleShot(true);
    // With the timer itself as context, the connection goes when the member timer does; fire()
    // calls the set timeout, or nothing.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { fire(); });
}

void QtSaveTimer::start(int milliseconds)
{
    m_timer.start(milliseconds);
}

void QtSaveTimer::stop()
{
    m_timer.stop();
}

bool QtSaveTimer::isActive() const
{
    return m_timer.isActive();
}
