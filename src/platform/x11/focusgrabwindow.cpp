// SPDX-License-Identifier: MIT
#include "platform/x11/focusgrabwindow.h"

#include "platform/x11/xcbreply.h"

#include <utility>

namespace {

// A focus that moves between two windows by turns, each move answered with a question,
// could keep the loop in follow() going: after this many looks the last answer stands
// until the next focus event.
constexpr int MaxLooks = 4;

// The event mask this connection has selected on window.
uint32_t selectedEvents(xcb_connection_t *c, xcb_window_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes ? attributes->your_event_mask : 0;
}

void selectEvents(xcb_connection_t *c, xcb_window_t window, uint32_t mask)
{
    // The window is another program's and may be gone already: its error is nobody's.
    const xcb_void_cookie_t cookie =
        xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_discard_reply(c, cookie.sequence);
}

} // namespace

FocusGrabWindow::FocusGrabWindow(xcb_connection_t *c, xcb_window_t root, IsOwnWindow isOwn)
    : m_connection(c), m_root(root), m_isOwn(std::move(isOwn)), m_focus(root), m_window(root)
{
    static constexpr char activeWindow[] = "_NET_ACTIVE_WINDOW";
    const XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, sizeof activeWindow - 1, activeWindow), nullptr));
    if (atom)
        m_activeWindow = atom->atom;
    // Added to what the connection already selects on the root (Qt selects its own).
    selectEvents(c, root,
                 selectedEvents(c, root) | XCB_EVENT_MASK_FOCUS_CHANGE |
                     XCB_EVENT_MASK_PROPERTY_CHANGE);
    follow();
}

FocusGrabWindow::~FocusGrabWindow()
{
    if (watched(m_focus))
        watch(m_focus, false);
    xcb_flush(m_connection);
}

void FocusGrabWindow::watch(xcb_window_t window, bool on)
{
    selectEvents(m_connection, window, on ? XCB_EVENT_MASK_FOCUS_CHANGE : 0);
}

bool FocusGrabWindow::mayHaveMoved(const xcb_generic_event_t *event) const
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) {
        // focus_in and focus_out events share their layout.
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(event);
        // A grab's own activation and end move no focus for good.
        if (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB)
            return false;
        // The root stands for no window and PointerRoot: its own events count then.
        return focus->event == m_focus;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        return property->window == m_root && property->atom == m_activeWindow &&
               m_activeWindow != XCB_ATOM_NONE;
    }
    return false;
}

xcb_window_t FocusGrabWindow::focusedWindow()
{
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return m_root;
    return focus->focus;
}

bool FocusGrabWindow::follow()
{
    const xcb_window_t before = m_window;
    for (int look = 0; look < MaxLooks; ++look) {
        const xcb_window_t now = focusedWindow();
        if (now == m_focus)
            break;
        if (watched(m_focus))
            watch(m_focus, false);
        if (watched(now))
            watch(now, true);
        m_focus = now;
        // The focus may have left the window before its FocusOut was selected: look again
        // now that it is.
    }
    m_window = watched(m_focus) ? m_focus : m_root;
    xcb_flush(m_connection);
    return m_window != before;
}
