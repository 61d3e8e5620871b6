// SPDX-License-Identifier: MIT
#include "platform/wayland/toplevellist.h"

#include <algorithm>

quint32 ToplevelList::add()
{
    // Ids run from 1 to 0x7fffffff and then wrap: 0x7fffffff % 0x7fffffff + 1 gives 1. An id is
    // never 0 and never has the top bit set.
    m_lastId = (m_lastId % 0x7fffffffu) + 1;
    // A new entry starts with an empty app id and not activated, in both its current and its
    // pending values.
    m_toplevels.push_back({m_lastId, {}, false, {}, false});
    return m_lastId;
}

ToplevelList::Toplevel *ToplevelList::find(quint32 id)
{
    const auto it = std::find_if(m_toplevels.begin(), m_toplevels.end(),
                                 [id](const Toplevel &t) { return t.id == id; });
    return it == m_toplevels.end() ? nullptr : &*it;
}

void ToplevelList::setAppId(quint32 id, const QString &appId)
{
    // Changes are only staged until done(), and an unknown id is ignored.
    if (Toplevel *t = find(id))
        t->pendingAppId = appId;
}

void ToplevelList::setActivated(quint32 id, bool activated)
{
    if (Toplevel *t = find(id))
        t->pendingActivated = activated;
}

void ToplevelList::done(quint32 id)
{
    Toplevel *t = find(id);
    if (!t)
        return;
    // done() applies the staged values together.
    t->appId = t->pendingAppId;
    t->activated = t->pendingActivated;
    if (t->activated) {
        // The newest activation wins. When the active entry loses it, the last other activated
        // entry in list order takes over, if there is one.
        m_active = id;
    } else if (m_active == id) {
        m_active.reset();
        for (const Toplevel &other : m_toplevels) {
            if (other.activated)
                m_active = other.id;
        }
    }
}

void ToplevelList::remove(quint32 id)
{
    // Removing the active entry leaves none active; no other entry is chosen.
    if (m_active == id)
        m_active.reset();
    m_toplevels.erase(std::remove_if(m_toplevels.begin(), m_toplevels.end(),
                                     [id](const Toplevel &t) { return t.id == id; }),
                      m_toplevels.end());
}

void ToplevelList::clear()
{
    m_toplevels.clear();
    m_active.reset();
}

FocusedWindow ToplevelList::focused() const
{
    FocusedWindow focused;
    if (!m_active)
        return focused;
    const auto it = std::find_if(m_toplevels.begin(), m_toplevels.end(),
                                 [this](const Toplevel &t) { return t.id == *m_active; });
    if (it == m_toplevels.end())
        return focused;
    focused.kind = FocusedWindow::Kind::Other;
    // The app id fills both the instance name and the class name.
    focused.instanceName = it->appId;
    focused.className = it->appId;
    focused.id = it->id;
    return focused;
}
