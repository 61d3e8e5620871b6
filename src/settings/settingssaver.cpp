// SPDX-License-Identifier: MIT
#include "settings/settingssaver.h"

#include "platform/logging.h"
#include "settings/savetimer.h"

#include <utility>

SettingsSaver::SettingsSaver(SaveTimer &timer, std::function<Rows()> current,
                             std::function<bool(const Rows &)> write)
    : m_timer(timer), m_current(std::move(current)), m_write(std::move(write))
{
    m_timer.setTimeout([this] { timeout(); });
}

void SettingsSaver::begin()
{
    m_saved = m_current();
    m_active = true;
}

void SettingsSaver::setDragging(bool dragging)
{
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    if (dragging)
        m_timer.stop();
    else
        stateChanged();
}

void SettingsSaver::stateChanged()
{
    if (!m_active || m_dragging)
        return;
    // Each change starts the wait again; a state back at what was saved needs no save.
    if (m_current() == m_saved)
        m_timer.stop();
    else
        m_timer.start(SettleMilliseconds);
}

bool SettingsSaver::isPending() const
{
    return m_timer.isActive();
}

void SettingsSaver::timeout()
{
    if (!m_active || m_dragging)
        return;
    const Rows rows = m_current();
    if (rows == m_saved)
        return;
    // A failed save is not tried again by itself: the next change or the closing does.
    if (m_write(rows)) {
        m_saved = rows;
        qCInfo(lcSettings) << "settings saved once the state settled";
    }
}

bool SettingsSaver::saveAtClosing()
{
    if (!m_active)
        return false;
    m_active = false;
    m_timer.stop();
    const bool saved = m_write(m_current());
    if (saved)
        qCInfo(lcSettings) << "settings saved at closing";
    return saved;
}

bool SettingsSaver::saveAtExit()
{
    if (!m_active)
        return false;
    m_active = false;
    m_timer.stop();
    const Rows rows = m_current();
    if (rows == m_saved)
        return false;
    const bool saved = m_write(rows);
    if (saved)
        qCInfo(lcSettings) << "settings saved as the program ended without closing";
    return saved;
}
