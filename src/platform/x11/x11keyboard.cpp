// SPDX-License-Identifier: MIT
#include "platform/x11/x11keyboard.h"

#include "platform/logging.h"
#include "platform/x11/xcbreply.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QKeySequence>

#include <algorithm>

namespace {

// Keysyms of the keys this file names (X11/keysymdef.h).
constexpr quint32 XK_Shift_L = 0xffe1;
constexpr quint32 XK_Control_L = 0xffe3;
constexpr quint32 XK_Alt_L = 0xffe9;
constexpr quint32 XK_Super_L = 0xffeb;
constexpr quint32 XK_Caps_Lock = 0xffe5;
constexpr quint32 XK_Num_Lock = 0xff7f;
constexpr quint32 XK_F1 = 0xffbe;

// The keysym of a Qt key without its modifiers; 0 for keys this program has no use for.
quint32 keysymOf(Qt::Key key)
{
    const int k = int(key);
    // Latin-1 keys are their own keysyms; Qt names letters by their capitals, X by the
    // small letters that the unshifted key types.
    if (k >= 0x20 && k <= 0xff)
        return QChar(char16_t(k)).toLower().unicode();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        return XK_F1 + quint32(k - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    case Qt::Key_End:
        return 0xff57;
    default:
        return 0;
    }
}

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

struct X11Keyboard::KeySymbols
{
    xcb_key_symbols_t *table;
    explicit KeySymbols(xcb_connection_t *c) : table(xcb_key_symbols_alloc(c)) {}
    ~KeySymbols()
    {
        if (table)
            xcb_key_symbols_free(table);
    }
    KeySymbols(const KeySymbols &) = delete;
    KeySymbols &operator=(const KeySymbols &) = delete;
};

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
    : m_connection(connection), m_root(root)
{
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection, &xcb_test_id);
    m_xtest = xtest && xtest->present;
    if (!m_xtest)
        qCWarning(lcPlatform, "the X server has no XTEST extension: no keystrokes can be sent");
    m_symbols = std::make_unique<KeySymbols>(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Keyboard::~X11Keyboard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    X11Keyboard::ungrabKeys();
}

std::optional<quint8> X11Keyboard::keycodeOf(quint32 keysym)
{
    if (!m_symbols->table || keysym == 0)
        return std::nullopt;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols->table, keysym);
    if (!codes)
        return std::nullopt;
    const xcb_keycode_t first = codes[0];
    std::free(codes);
    if (first == XCB_NO_SYMBOL)
        return std::nullopt;
    return first;
}

quint16 X11Keyboard::modifierMaskOf(quint32 keysym)
{
    const std::optional<quint8> code = keycodeOf(keysym);
    if (!code)
        return 0;
    const XcbReply<xcb_get_modifier_mapping_reply_t> map(xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!map)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[modifier * perModifier + i] == *code)
                return quint16(1u << modifier);
        }
    }
    return 0;
}

bool X11Keyboard::modifiersOf(QKeyCombination key, std::vector<quint8> *keycodes, quint16 *mask)
{
    const struct
    {
        Qt::KeyboardModifier qt;
        quint32 keysym;
    } table[] = {{Qt::ControlModifier, XK_Control_L},
                 {Qt::ShiftModifier, XK_Shift_L},
                 {Qt::AltModifier, XK_Alt_L},
                 {Qt::MetaModifier, XK_Super_L}};
    *mask = 0;
    for (const auto &m : table) {
        if (!key.keyboardModifiers().testFlag(m.qt))
            continue;
        const std::optional<quint8> code = keycodeOf(m.keysym);
        const quint16 bit = m.qt == Qt::ShiftModifier     ? quint16(XCB_MOD_MASK_SHIFT)
                            : m.qt == Qt::ControlModifier ? quint16(XCB_MOD_MASK_CONTROL)
                                                          : modifierMaskOf(m.keysym);
        if (!code || bit == 0)
            return false;
        if (keycodes)
            keycodes->push_back(*code);
        *mask |= bit;
    }
    return true;
}

quint16 X11Keyboard::lockMasks()
{
    return quint16(XCB_MOD_MASK_LOCK) | modifierMaskOf(XK_Num_Lock);
}

std::vector<quint8> X11Keyboard::heldModifierKeys()
{
    std::vector<quint8> held;
    const XcbReply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr));
    const XcbReply<xcb_get_modifier_mapping_reply_t> map(xcb_get_modifier_mapping_reply(
        m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (!keymap || !map)
        return held;
    const std::optional<quint8> capsLock = keycodeOf(XK_Caps_Lock);
    const std::optional<quint8> numLock = keycodeOf(XK_Num_Lock);
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int count = 8 * map->keycodes_per_modifier;
    for (int i = 0; i < count; ++i) {
        const xcb_keycode_t code = codes[i];
        // The locks are left alone: letting their keys go changes nothing, and a key that
        // is pressed again would toggle its lock.
        if (code == 0 || code == capsLock || code == numLock)
            continue;
        const bool down = keymap->keys[code / 8] & (1u << (code % 8));
        if (down && std::find(held.begin(), held.end(), code) == held.end())
            held.push_back(code);
    }
    return held;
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
    const std::vector<quint8> held = heldModifierKeys();
    for (const quint8 code : held)
        fakeKey(false, code);
    for (const QKeyCombination key : keys) {
        const std::optional<quint8> code = keycodeOf(keysymOf(key.key()));
        std::vector<quint8> modifiers;
        quint16 mask = 0;
        if (!code || !modifiersOf(key, &modifiers, &mask)) {
            qCWarning(lcPlatform).noquote()
                << "no key on this keyboard types" << QKeySequence(key).toString();
            continue;
        }
        for (const quint8 m : modifiers)
            fakeKey(true, m);
        fakeKey(true, *code);
        fakeKey(false, *code);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            fakeKey(false, *m);
    }
    for (const quint8 code : held)
        fakeKey(true, code);
    xcb_flush(m_connection);
}

bool X11Keyboard::modifiersHeld()
{
    return !heldModifierKeys().empty();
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
    const std::optional<quint8> code = keycodeOf(keysymOf(key.key()));
    quint16 mask = 0;
    if (!code || !modifiersOf(key, nullptr, &mask))
        return KeyGrab::Unsupported;
    const quint16 locks = lockMasks();
    // Every combination of the locks, so that the key works with Caps Lock or Num Lock on.
    std::vector<quint16> combinations;
    for (quint16 sub = locks;; sub = quint16((sub - 1) & locks)) {
        combinations.push_back(quint16(mask | sub));
        if (sub == 0)
            break;
    }
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(combinations.size());
    for (const quint16 modifiers : combinations)
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, modifiers, *code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
            error)
            taken = true;
    }
    if (taken) {
        // Those combinations that were ours go back, so that nothing is held by half.
        for (const quint16 modifiers : combinations)
            xcb_ungrab_key(m_connection, *code, m_root, modifiers);
        xcb_flush(m_connection);
        return KeyGrab::Taken;
    }
    m_grabs.push_back({key, *code, mask});
    return KeyGrab::Grabbed;
}

void X11Keyboard::ungrabKeys()
{
    const quint16 locks = m_grabs.empty() ? 0 : lockMasks();
    for (const Grab &g : m_grabs) {
        for (quint16 sub = locks;; sub = quint16((sub - 1) & locks)) {
            xcb_ungrab_key(m_connection, g.keycode, m_root, quint16(g.modifiers | sub));
            if (sub == 0)
                break;
        }
    }
    m_grabs.clear();
    xcb_flush(m_connection);
}

bool X11Keyboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t" || m_grabs.empty())
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        xcb_refresh_keyboard_mapping(
            m_symbols->table, const_cast<xcb_mapping_notify_event_t *>(
                                  reinterpret_cast<const xcb_mapping_notify_event_t *>(event)));
        return false;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->event != m_root)
        return false;
    const quint16 relevant =
        quint16(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5) &
        ~lockMasks();
    for (const Grab &g : m_grabs) {
        if (g.keycode != key->detail || (key->state & relevant) != g.modifiers)
            continue;
        if (type == XCB_KEY_PRESS) {
            // The press made the grab an active one, which would send our own keystrokes
            // back to us: give the keyboard back to the focused window first.
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            xcb_flush(m_connection);
            const QKeyCombination pressed = g.key;
            QMetaObject::invokeMethod(
                this, [this, pressed] { emit keyPressed(pressed); }, Qt::QueuedConnection);
        }
        return true;
    }
    return false;
}
