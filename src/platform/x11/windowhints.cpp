// SPDX-License-Identifier: MIT
#include "platform/x11/windowhints.h"

#include "platform/logging.h"
#include "platform/x11/xcbreply.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <vector>

// The bars are override-redirect windows (Qt::BypassWindowManagerHint). Measured under
// openbox, icewm and fluxbox: a managed window is clamped back on screen when moved to a
// negative x, which would break the tuck that leaves only a square of a bar in view at
// the screen's left edge. An override-redirect window keeps any place, is in no taskbar
// or pager, and openbox keeps its own windows below it. The price is that the window
// manager never gives it keyboard focus; the bars take only mouse input, and the combo
// box's popup grabs the keyboard itself while it is open.
//
// The EWMH hints are still set, for compositors and panels that read them from unmanaged
// windows, and so that the window behaves the same should it ever be managed.

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    if (!reply) {
        qCWarning(lcPlatform, "X11 atom %s could not be interned", name);
        return XCB_ATOM_NONE;
    }
    return reply->atom;
}

void setAtomList(xcb_connection_t *c, xcb_window_t window, const char *property,
                 const std::vector<const char *> &names)
{
    std::vector<xcb_atom_t> atoms;
    for (const char *name : names) {
        const xcb_atom_t atom = internAtom(c, name);
        if (atom != XCB_ATOM_NONE)
            atoms.push_back(atom);
    }
    const xcb_atom_t prop = internAtom(c, property);
    if (prop == XCB_ATOM_NONE)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, prop, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

// Adds or removes one atom of _NET_WM_STATE, keeping the others. On an unmapped window
// the property itself is the state a window manager takes over when it maps the window.
void changeNetWmState(xcb_connection_t *c, xcb_window_t window, const char *name, bool set)
{
    const xcb_atom_t prop = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t atom = internAtom(c, name);
    if (prop == XCB_ATOM_NONE || atom == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, window, prop, XCB_ATOM_ATOM, 0, 1024);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
        atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    }
    std::erase(atoms, atom);
    if (set)
        atoms.push_back(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, prop, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
}

} // namespace

void makeBarWindow(QWidget *widget)
{
    if (!widget)
        return;
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint);
    // The native window must exist for the hints to be written before the first map.
    const auto window = static_cast<xcb_window_t>(widget->winId());
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    setAtomList(c, window, "_NET_WM_STATE",
                {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    setAtomList(c, window, "_NET_WM_WINDOW_TYPE",
                {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_NORMAL"});
    xcb_flush(c);
}

int SetTopMost(QWidget *window, bool topmost)
{
    if (!window || !window->isWindow())
        return 0;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (QWindow *handle = window->windowHandle()) {
        // Changing the widget's flags would recreate the native window and hide it; the
        // platform window takes the change in place.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
        // A window manager owns the state of a window it manages once it is mapped; it
        // took the change from the platform window above. Otherwise the property is ours.
        const bool ownState = !window->isVisible() || flags.testFlag(Qt::BypassWindowManagerHint);
        xcb_connection_t *c = x11Connection();
        if (c && ownState) {
            changeNetWmState(c, static_cast<xcb_window_t>(handle->winId()), "_NET_WM_STATE_ABOVE",
                             topmost);
            xcb_flush(c);
        }
    } else {
        window->setWindowFlags(flags);
    }
    // A hidden window comes up on top when it is shown; raising it now would do nothing.
    if (topmost && window->isVisible())
        window->raise();
    return 1;
}
