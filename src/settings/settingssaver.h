// SPDX-License-Identifier: MIT
#pragma once

#include "platform/profile.h"

#include <QList>

#include <functional>

class SaveRunner;
class SaveTimer;

// When the settings are written. The rows go to the file once the state they are made of
// (the places, whether the clipboard text bar is shown, the docking) has changed and then
// stayed the same for a while: a drag of many moves, or a tuck, gives one save, after the
// drag or the tuck has ended, and a state that comes back to what was saved last gives
// none. Nothing is written during a drag. The closing writes once more, whatever changed.
//
// A settled save is written off the user-interface thread (through a SaveRunner), one at
// a time: a state that settles while one is written is written after it. The closing and
// exit saves wait for one that runs, then write on the calling thread, so the file holds
// the closing state when they return.
//
// Plain logic: the owner tells it what happened; the rows, the writing, the timer and the
// runner are passed in.
class SettingsSaver
{
public:
    using Rows = QList<ProfileValue>;

    // How long the state must stay the same before it is written.
    static constexpr int SettleMilliseconds = 1000;

    // current: the rows of the state as it is now; write: writes rows to the file and
    // answers whether they are there now, on any thread (runner's for a settled save).
    SettingsSaver(SaveTimer &timer, SaveRunner &runner, std::function<Rows()> current,
                  std::function<bool(const Rows &)> write);

    // Saving starts once the settings have been read: the rows of that moment are taken
    // as what the file holds. Before, nothing is ever written: there is nothing of this run
    // to keep.
    void begin();

    // A drag of either bar began or ended. Nothing is written while one runs.
    void setDragging(bool dragging);
    // Something happened that may have changed the state (the end of a drag, a tuck, a
    // menu command). A change is written once the state has settled.
    void stateChanged();
    // A save waits for the state to settle, or is being written.
    bool isPending() const;

    // The closing: writes the rows now, changed or not, and nothing after. False when the
    // write failed or saving never began.
    bool saveAtClosing();
    // The program ends without its closing (the X server went away): writes the rows now
    // if they differ from what was written last, and nothing after.
    bool saveAtExit();

private:
    void timeout();
    void written(const Rows &rows, bool saved);
    bool finishRunningSave();

    SaveTimer &m_timer;
    SaveRunner &m_runner;
    std::function<Rows()> m_current;
    std::function<bool(const Rows &)> m_write;
    Rows m_saved;
    bool m_active = false;
    bool m_dragging = false;
    bool m_writing = false; // a settled save is being written
    bool m_again = false;   // the state changed while it was
};
