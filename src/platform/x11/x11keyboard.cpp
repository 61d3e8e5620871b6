// SPDX-License-Identifier: MIT
#include "platform/x11/x11keyboard.h"

#include "platform/logging.h"
#include "platform/x11/focusgrabwindow.h"
#include "platform/x11/xcbreply.h"
#include "platform/xkb/xkbkeymap.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <QKeySequence>

#include <algorithm>

namespace {

// A window's WM_CLASS: two names, each ended by a NUL.
std::optional<std::pair<QString, QString>> windowClass(xcb_connection_t *c, xcb_window_t w)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 128), nullptr));
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8)
        return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0)
        return std::nullopt;
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    const QList<QByteArray> parts = value.split('\0');
    return std::make_pair(QString::fromLatin1(parts.value(0)), QString::fromLatin1(parts.value(1)));
}

bool isOwnWindow(xcb_window_t w)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (const QWindow *window : windows) {
        if (window->handle() && window->winId() == w)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<X11Keyboard> X11Keyboard::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return nullptr;
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(c, screen->root));
}

X11Keyboard::X11Keyboard(xcb_connection_t *connection, quint32 root)
    : m_connection(connection), m_root(root), m_grabbedOn(root)
{
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    m_xtest = xtest && xtest->present;
    if (!m_xtest)
        qCWarning(lcPlatform, "the X server has no XTEST extension: no keystrokes can be sent");
    // Qt's xcb plugin has set up XKB on this connection already and selected its
    // new-keyboard, map and state events, which reach nativeEventFilter() before Qt handles
    // them; setting it up again only asks for the version once more. Selecting events here
    // would replace Qt's own selection, so it is left as it is.
    m_xkb = xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                        XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                        &m_xkbEventBase, nullptr) != 0;
    if (m_xkb)
        m_deviceId = xkb_x11_get_core_keyboard_device_id(connection);
    m_xkb = m_xkb && m_deviceId >= 0;
    if (m_xkb)
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!m_context) {
        m_xkb = false;
        qCWarning(
            lcPlatform,
            "the X server's keyboard cannot be read (no XKB): no keys can be sent or grabbed");
    }
    loadKeymap();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Keyboard::~X11Keyboard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    X11Keyboard::ungrabKeys();
    if (m_context)
        xkb_context_unref(m_context);
}

void X11Keyboard::loadKeymap()
{
    if (!m_xkb) {
        m_keymap = std::make_unique<XkbKeymap>(nullptr);
        return;
    }
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(m_context, m_connection, m_deviceId,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        qCWarning(lcPlatform, "the keyboard's map could not be read from the X server");
    m_keymap = std::make_unique<XkbKeymap>(keymap);
    m_modifierKeys = m_keymap->modifierKeys(m_keymap->heldMask());
    m_ignored = ignoredModifiers();
}

quint16 X11Keyboard::ignoredModifiers() const
{
    static constexpr quint32 ignorable[] = {Keysym::Num_Lock, Keysym::Scroll_Lock,
                                            Keysym::Mode_switch, Keysym::ISO_Level5_Shift,
                                            Keysym::ISO_Level5_Lock};
    quint16 mask = XCB_MOD_MASK_LOCK;
    for (const quint32 keysym : ignorable)
        mask |= m_keymap->modifierMask(keysym);
    // Mode_switch chooses the next group and sets no modifier of its own, but the core
    // state that the server reports for a group other than the first carries the modifier
    // that the core map puts the Mode_switch key on (Mod5 on most layouts: Xorg 21 reports
    // 0x80 under us,ru with Russian chosen). Xorg compares grabs without it, an older or
    // other server may not: the grabs leave it out as well. XKB keeps it in the modifier map,
    // which libxkbcommon does not show: ask the server for it.
    const XcbReply<xcb_get_modifier_mapping_reply_t> map(xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!map)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (const quint32 keysym : ignorable) {
        for (const quint8 code : m_keymap->keycodesOf(keysym)) {
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    if (codes[modifier * perModifier + i] == code)
                        mask |= quint16(1u << modifier);
                }
            }
        }
    }
    return mask;
}

void X11Keyboard::reloadKeymap()
{
    if (!m_reloadPending)
        return;
    m_reloadPending = false;
    loadKeymap();
    // The server tells of a new keyboard also when the keys come from another device than
    // before (the user's keyboard after XTEST): grabs that would come out the same stay, so
    // that a key is never without its grab for a moment.
    const bool same = std::all_of(m_grabs.begin(), m_grabs.end(), [this](const Grab &g) {
        quint8 modifiers = 0;
        const std::optional<Pairs> pairs = pairsOf(g.key, &modifiers);
        return pairs && *pairs == g.pairs && modifiers == g.modifiers;
    });
    if (same)
        return;
    for (Grab &g : m_grabs) {
        releaseGrab(g, m_grabbedOn);
        g.pairs.clear();
    }
    for (Grab &g : m_grabs) {
        if (grab(&g) != KeyGrab::Grabbed)
            qCWarning(lcPlatform).noquote()
                << "after the keyboard changed," << QKeySequence(g.key).toString()
                << "could not be grabbed again";
    }
    xcb_flush(m_connection);
}

quint32 X11Keyboard::activeGroup()
{
    if (!m_xkb)
        return 0;
    const XcbReply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
        m_connection, xcb_xkb_get_state(m_connection, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    return state ? state->group : 0;
}

std::vector<quint8> X11Keyboard::keysDown()
{
    std::vector<quint8> down;
    const XcbReply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    if (!keymap)
        return down;
    for (int code = 8; code < 256; ++code) {
        if (keymap->keys[code / 8] & (1u << (code % 8)))
            down.push_back(quint8(code));
    }
    return down;
}

void X11Keyboard::fakeKey(bool press, quint8 keycode)
{
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11Keyboard::sendKeystrokes(const QList<QKeyCombination> &keys)
{
    if (!m_xtest || keys.isEmpty())
        return;
    // Events of the server that have not been read yet may say the keyboard changed.
    reloadKeymap();
    // A grabbed key that is still down holds the whole keyboard for Quillet: the keystrokes
    // would come back here instead of reaching the focused window.
    if (!m_down.empty()) {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        m_down.clear();
    }
    const quint32 group = activeGroup();
    // A key the user holds is left alone: pressing it through XTEST and letting it go would
    // leave it down on one device and up on the other.
    const std::vector<quint8> held = keysDown();
    const auto isHeld = [&held](quint8 code) {
        return std::find(held.begin(), held.end(), code) != held.end();
    };
    for (const QKeyCombination key : keys) {
        const std::optional<XkbKeymap::Keystroke> stroke = m_keymap->keystroke(key, group);
        if (!stroke) {
            qCWarning(lcPlatform).noquote()
                << "no key on this keyboard types" << QKeySequence(key).toString();
            continue;
        }
        std::vector<quint8> pressed;
        for (const quint8 code : stroke->modifierKeys) {
            if (isHeld(code) || std::find(pressed.begin(), pressed.end(), code) != pressed.end())
                continue;
            fakeKey(true, code);
            pressed.push_back(code);
        }
        if (!isHeld(stroke->keycode)) {
            fakeKey(true, stroke->keycode);
            fakeKey(false, stroke->keycode);
        }
        for (auto code = pressed.rbegin(); code != pressed.rend(); ++code)
            fakeKey(false, *code);
    }
    xcb_flush(m_connection);
}

bool X11Keyboard::modifiersHeld()
{
    const std::vector<quint8> down = keysDown();
    return std::any_of(down.begin(), down.end(), [this](quint8 code) {
        return std::find(m_modifierKeys.begin(), m_modifierKeys.end(), code) !=
               m_modifierKeys.end();
    });
}

FocusedWindow X11Keyboard::focusedWindow()
{
    FocusedWindow focused;
    // A menu or dialog of ours takes the keys while it is open, though the X focus may stay
    // in the window under it: keystrokes would reach the menu.
    if (QGuiApplication::focusWindow()) {
        focused.kind = FocusedWindow::Kind::Own;
        return focused;
    }
    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT ||
        focus->focus == m_root)
        return focused;
    // The focus may rest on a child of the window that carries the class: go up to it.
    // The depth is bounded: no real window nests this deep.
    xcb_window_t w = focus->focus;
    focused.id = w;
    for (int depth = 0; depth < 16 && w != XCB_NONE && w != m_root; ++depth) {
        if (isOwnWindow(w)) {
            focused.kind = FocusedWindow::Kind::Own;
            return focused;
        }
        if (const auto names = windowClass(m_connection, w)) {
            focused.kind = FocusedWindow::Kind::Other;
            focused.instanceName = names->first;
            focused.className = names->second;
            return focused;
        }
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr));
        if (!tree)
            break;
        w = tree->parent;
    }
    focused.kind = FocusedWindow::Kind::Other;
    return focused;
}

KeyGrab X11Keyboard::grabKey(QKeyCombination key)
{
    for (const Grab &g : m_grabs) {
        if (g.key == key)
            return KeyGrab::Grabbed;
    }
    if (!m_grabWindow) {
        m_grabWindow = std::make_unique<FocusGrabWindow>(m_connection, m_root, isOwnWindow);
        m_grabbedOn = m_grabWindow->window();
    }
    Grab g;
    g.key = key;
    const KeyGrab result = grab(&g);
    if (m_grabs.empty() && result != KeyGrab::Grabbed) {
        m_grabWindow.reset();
        m_grabbedOn = m_root;
    }
    if (result == KeyGrab::Grabbed)
        m_grabs.push_back(std::move(g));
    return result;
}

std::optional<X11Keyboard::Pairs> X11Keyboard::pairsOf(QKeyCombination key,
                                                       quint8 *modifierMask) const
{
    const std::vector<quint8> codes = m_keymap->keycodesOf(keysymOfQtKey(key.key()));
    const std::optional<XkbKeymap::Modifiers> modifiers =
        m_keymap->qtModifiers(key.keyboardModifiers());
    if (codes.empty() || !modifiers)
        return std::nullopt;
    *modifierMask = modifiers->mask;
    // Every combination of the locks (and of the group's modifier), so that the key works
    // whichever of them is on.
    const quint16 locks = m_ignored & ~quint16(modifiers->mask);
    Pairs pairs;
    for (const quint8 code : codes) {
        for (quint16 sub = locks;; sub = quint16((sub - 1) & locks)) {
            pairs.emplace_back(code, quint16(modifiers->mask | sub));
            if (sub == 0)
                break;
        }
    }
    return pairs;
}

KeyGrab X11Keyboard::grab(Grab *g)
{
    const std::optional<Pairs> pairs = pairsOf(g->key, &g->modifiers);
    if (!pairs)
        return KeyGrab::Unsupported;
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(pairs->size());
    for (const auto &[code, mask] : *pairs)
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, mask, code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (size_t i = 0; i < pairs->size(); ++i) {
        if (const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookies[i]));
            error)
            taken = true;
        else
            g->pairs.push_back((*pairs)[i]);
    }
    if (taken) {
        // Those combinations that were ours go back, so that nothing is held by half.
        releaseGrab(*g, m_root);
        g->pairs.clear();
        xcb_flush(m_connection);
        return KeyGrab::Taken;
    }
    if (m_grabbedOn != m_root)
        moveGrab(*g, m_root, m_grabbedOn);
    return KeyGrab::Grabbed;
}

void X11Keyboard::releaseGrab(const Grab &g, quint32 window)
{
    for (const auto &[code, mask] : g.pairs)
        xcb_ungrab_key(m_connection, code, window, mask);
}

void X11Keyboard::moveGrab(const Grab &g, quint32 from, quint32 to)
{
    for (const auto &[code, mask] : g.pairs) {
        // The old window may be gone, and the new one's program may hold the key on it
        // itself (then it keeps it there): neither error is anyone's business here.
        xcb_discard_reply(m_connection,
                          xcb_ungrab_key_checked(m_connection, code, from, mask).sequence);
        xcb_discard_reply(m_connection,
                          xcb_grab_key_checked(m_connection, 1, to, mask, code, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC)
                              .sequence);
    }
}

void X11Keyboard::ungrabKeys()
{
    for (const Grab &g : m_grabs)
        releaseGrab(g, m_grabbedOn);
    m_grabs.clear();
    m_down.clear();
    m_grabWindow.reset();
    m_grabbedOn = m_root;
    xcb_flush(m_connection);
}

bool X11Keyboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    const bool xkbChange =
        m_xkb && type == m_xkbEventBase &&
        (event->pad0 == XCB_XKB_NEW_KEYBOARD_NOTIFY || event->pad0 == XCB_XKB_MAP_NOTIFY);
    if (xkbChange || type == XCB_MAPPING_NOTIFY) {
        // A new layout comes as a burst of events: read the map once, after them.
        if (!m_reloadPending) {
            m_reloadPending = true;
            QMetaObject::invokeMethod(this, &X11Keyboard::reloadKeymap, Qt::QueuedConnection);
        }
        return false;
    }
    if (m_grabWindow && m_grabWindow->mayHaveMoved(event)) {
        if (m_grabWindow->follow()) {
            const quint32 to = m_grabWindow->window();
            for (const Grab &g : m_grabs)
                moveGrab(g, m_grabbedOn, to);
            m_grabbedOn = to;
            xcb_flush(m_connection);
        }
        return false;
    }
    if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || m_grabs.empty())
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->event != m_grabbedOn)
        return false;
    const auto down = std::find(m_down.begin(), m_down.end(), key->detail);
    if (type == XCB_KEY_RELEASE) {
        if (down == m_down.end())
            return false;
        m_down.erase(down);
        m_lastRelease = std::make_pair(quint8(key->detail), quint32(key->time));
        return true;
    }
    for (const Grab &g : m_grabs) {
        const quint16 ignored = m_ignored & ~quint16(g.modifiers);
        if ((key->state & 0xff & ~ignored) != g.modifiers ||
            std::none_of(g.pairs.begin(), g.pairs.end(),
                         [key](const auto &p) { return p.first == key->detail; }))
            continue;
        // A held key repeats: as presses alone (detectable auto-repeat), or as a release and a
        // press at the same time. Either is the one press already reported.
        const bool repeat =
            down != m_down.end() ||
            m_lastRelease == std::make_pair(quint8(key->detail), quint32(key->time));
        if (down == m_down.end())
            m_down.push_back(key->detail);
        if (!repeat) {
            const QKeyCombination pressed = g.key;
            QMetaObject::invokeMethod(
                this, [this, pressed] { emit keyPressed(pressed); }, Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}
