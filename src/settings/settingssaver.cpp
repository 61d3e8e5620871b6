// SPDX-License-Identifier: MIT
#include "settings/settingssaver.h"

#include "platform/logging.h"
#include "settings/saverunner.h"
#include "settings/savetimer.h"

#include <utility>

SettingsSaver::SettingsSaver(SaveTimer &timer, SaveRunner &runner, std::function<Rows()> current,
                             std::function<bool(const Rows &)> write)
    : m_timer(timer), m_runner(runner), m_current(std::move(current)), m_write(std::move(write))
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
    if (m_writing) {
        // Looked at again once the save under way has ended.
        m_again = true;
        return;
    }
    // Each change starts the wait again; a state back at what was saved needs no save.
    if (m_current() == m_saved)
        m_timer.stop();
    else
        m_timer.start(SettleMilliseconds);
}

bool SettingsSaver::isPending() const
{
    return m_timer.isActive() || m_writing;
}

void SettingsSaver::timeout()
{
    if (!m_active || m_dragging || m_writing)
        return;
    const Rows rows = m_current();
    if (rows == m_saved)
        return;
    m_writing = true;
    m_runner.start([write = m_write, rows] { return write(rows); },
                   [this, rows](bool saved) { written(rows, saved); });
}

void SettingsSaver::written(const Rows &rows, bool saved)
{
    m_writing = false;
    // A failed save is not tried again by itself: the next change or the closing does.
    if (saved) {
        m_saved = rows;
        qCInfo(lcSettings) << "settings saved once the state settled";
    }
    if (m_again) {
        m_again = false;
        stateChanged();
    }
}

bool SettingsSaver::finishRunningSave()
{
    // The closing's write must not overlap a settled one, nor be followed by it.
    if (!m_writing)
        return false;
    m_runner.wait();
    m_writing = false;
    m_again = false;
    return true;
}

bool SettingsSaver::saveAtClosing()
{
    if (!m_active)
        return false;
    m_active = false;
    m_timer.stop();
    finishRunningSave();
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
    // Whether a save that ran got the rows there is not known here: write them again.
    const bool unknown = finishRunningSave();
    const Rows rows = m_current();
    if (rows == m_saved && !unknown)
        return false;
    const bool saved = m_write(rows);
    if (saved)
        qCInfo(lcSettings) << "settings saved as the program ended without closing";
    return saved;
}
