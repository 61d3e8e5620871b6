// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>

#include <functional>

// The window that the passive grabs of the global keys sit on: the window that has the
// keyboard focus, followed as the focus moves.
//
// When a passive key grab activates, the server moves the keyboard focus to the grab
// window for as long as the grab lasts and tells the focused window so. With the grab on the
// root, the focused window gets FocusOut with detail NotifyAncestor (mode NotifyGrab), then
// FocusIn when the grab ends; GTK 3 takes them for a real loss and return of the focus, so
// Firefox blurs and focuses the field on every press, and a page that checks a field on
// blur checks it empty. With the grab on the focused window itself, the server only reports
// the grab to that window as a FocusOut and FocusIn pair on the window itself (detail
// NotifyNonlinear), which Firefox and Chromium let pass; the key still reaches only the
// grabbing client.
//
// It watches the focused window's FocusOut (the root's, when the focus is on the root,
// PointerRoot or None) and _NET_ACTIVE_WINDOW, all of them sent by the X server, and asks
// the server where the focus is when one comes: no polling, and no question to another
// program. When the focus is on no window, on the root or on one of this program's own
// windows, the grabs sit on the root as before; the FocusOut of an own window comes to this
// connection already (Qt selects it), so leaving it is heard too.
class FocusGrabWindow
{
public:
    using IsOwnWindow = std::function<bool(xcb_window_t)>;

    // Watches the focus over connection c (the connection that grabs); isOwn tells this
    // program's own windows. Looks where the focus is now.
    FocusGrabWindow(xcb_connection_t *c, xcb_window_t root, IsOwnWindow isOwn);
    // Stops watching the focused window (the root keeps its events, which others may use).
    ~FocusGrabWindow();
    FocusGrabWindow(const FocusGrabWindow &) = delete;
    FocusGrabWindow &operator=(const FocusGrabWindow &) = delete;

    // The window to grab on now.
    xcb_window_t window() const { return m_window; }
    // Whether event may mean that the focus has moved: then follow().
    bool mayHaveMoved(const xcb_generic_event_t *event) const;
    // Asks the server where the focus is now and watches that window. True when window()
    // changed: the caller moves its grabs from the window it had to the new one.
    bool follow();

private:
    xcb_window_t focusedWindow();
    // Whether this connection selects the window's focus events itself.
    bool watched(xcb_window_t window) const { return window != m_root && !m_isOwn(window); }
    void watch(xcb_window_t window, bool on);

    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    IsOwnWindow m_isOwn;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_window_t m_focus;  // the focused window (the root for none and PointerRoot)
    xcb_window_t m_window; // the window to grab on
};
