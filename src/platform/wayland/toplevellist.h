// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <optional>
#include <vector>

// Which of a compositor's windows has the focus, from the events of its toplevel list
// (zwlr_foreign_toplevel_manager_v1): a toplevel's app id and state come as events and take
// effect together at its done event; the one whose state says activated has the focus, the
// newest to say so when two do (the one that lost the focus may say so after the other took
// it). Plain logic, without Wayland, so that any order of events can be tried.
class ToplevelList
{
public:
    // lastId: the id given before the first (tests start near the end of the range).
    explicit ToplevelList(quint32 lastId = 0) : m_lastId(lastId) {}

    // A new toplevel, and the id that stands for it: never 0, with the top bit clear (it
    // marks a desktop's window beside X11's), and new to each toplevel until 2^31 - 1 more
    // have come.
    quint32 add();
    // What the events say until the toplevel's next done event. Ids that are not (or no
    // longer) listed are left alone.
    void setAppId(quint32 id, const QString &appId);
    void setActivated(quint32 id, bool activated);
    void done(quint32 id);
    // The toplevel closed.
    void remove(quint32 id);
    // The list is gone (the compositor stopped it, or the connection broke).
    void clear();

    // The toplevel that has the focus: Kind::Other, with its app id for both WM_CLASS
    // names; Kind::None when none has it.
    FocusedWindow focused() const;

private:
    struct Toplevel
    {
        quint32 id = 0;
        QString appId;
        bool activated = false;
        QString pendingAppId;
        bool pendingActivated = false;
    };
    Toplevel *find(quint32 id);

    std::vector<Toplevel> m_toplevels;
    std::optional<quint32> m_active;
    quint32 m_lastId;
};
