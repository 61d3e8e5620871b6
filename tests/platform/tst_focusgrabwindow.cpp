// SPDX-License-Identifier: MIT
// Where the global keys' grabs sit, against the X server itself (on a display of its own,
// through tests/platform/on_display.sh): a press of a key grabbed on the focused window
// moves no focus, where one grabbed on the root sends the focused window FocusOut and
// FocusIn; and the grab window follows the focus from window to window, to a child, to
// nothing and back, and past this program's own windows.
#include "platform/x11/focusgrabwindow.h"
#include "platform/x11/xcbreply.h"

#include <QTest>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <vector>

namespace {

constexpr int Deadline = 20000;
constexpr xcb_keysym_t XK_n = 0x6e, XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9;

using Event = XcbReply<xcb_generic_event_t>;

// A round trip: every event that the server made before it answers has come in.
void sync(xcb_connection_t *c)
{
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

std::vector<Event> takeEvents(xcb_connection_t *c)
{
    sync(c);
    std::vector<Event> events;
    while (xcb_generic_event_t *e = xcb_poll_for_event(c))
        events.emplace_back(e);
    return events;
}

uint8_t typeOf(const Event &e)
{
    return e->response_type & 0x7f;
}

// Another program: windows of its own that it gives the focus to, and the focus events and
// keys that reach them.
struct Program
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    ~Program() { xcb_disconnect(c); }

    // A mapped window that no window manager moves or focuses (override-redirect).
    xcb_window_t window(xcb_window_t parent = XCB_NONE)
    {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = {1, XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, parent ? parent : root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, w);
        sync(c);
        return w;
    }
    void focus(xcb_window_t w)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        sync(c);
    }
};

} // namespace

class TestFocusGrabWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pressMovesNoFocus_data();
    void pressMovesNoFocus();
    void followsTheFocus();

private:
    xcb_connection_t *m_c = nullptr; // this program's connection, the one that grabs
    xcb_window_t m_root = 0;
    xcb_window_t m_own = 0;
};

void TestFocusGrabWindow::initTestCase()
{
    // One connection throughout: Xvfb starts afresh when its last client leaves.
    m_c = xcb_connect(nullptr, nullptr);
    QVERIFY2(!xcb_connection_has_error(m_c), "the test needs an X display (on_display.sh)");
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    m_own = xcb_generate_id(m_c);
    // As Qt makes its windows: their focus events come to this connection.
    const uint32_t values[] = {1, XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_own, m_root, 60, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(m_c, m_own);
    // Qt selects events of its own on the root; they stay selected.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    sync(m_c);
}

void TestFocusGrabWindow::cleanupTestCase()
{
    if (m_c)
        xcb_disconnect(m_c);
}

void TestFocusGrabWindow::pressMovesNoFocus_data()
{
    QTest::addColumn<bool>("onRoot");

    QTest::newRow("grab on the focused window") << false;
    // The way it was: the press sends the focused window FocusOut and FocusIn.
    QTest::newRow("grab on the root") << true;
}

void TestFocusGrabWindow::pressMovesNoFocus()
{
    QFETCH(bool, onRoot);

    Program program;
    const xcb_window_t field = program.window();
    program.focus(field);
    FocusGrabWindow grabWindow(m_c, m_root, [this](xcb_window_t w) { return w == m_own; });
    QCOMPARE(grabWindow.window(), field);
    const xcb_window_t on = onRoot ? m_root : grabWindow.window();

    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_c);
    const auto code = [symbols](xcb_keysym_t keysym) {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        free(codes);
        return first;
    };
    const xcb_keycode_t n = code(XK_n), control = code(XK_Control_L), alt = code(XK_Alt_L);
    xcb_key_symbols_free(symbols);
    QVERIFY(n && control && alt);
    // Ctrl+Alt, as the program grabs it (Mod1 is Alt on the server's default map).
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(
        m_c, xcb_grab_key_checked(m_c, 1, on, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, n,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    QVERIFY(!error);
    // What the focus did before the press is past.
    takeEvents(program.c);
    takeEvents(m_c);

    const auto fake = [this](uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(m_c, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    fake(XCB_KEY_PRESS, control);
    fake(XCB_KEY_PRESS, alt);
    fake(XCB_KEY_PRESS, n);
    xcb_flush(m_c);
    // The press comes to the grab; the keyboard goes back at once, as the program does it.
    // The grabbing side hears of its own grab too (it watches the focused window), and
    // none of that sends it asking where the focus went.
    bool pressed = false;
    int follows = 0;
    const auto takeOwnEvents = [&] {
        for (const Event &e : takeEvents(m_c)) {
            if (typeOf(e) == XCB_KEY_PRESS &&
                reinterpret_cast<const xcb_key_press_event_t *>(e.get())->detail == n)
                pressed = true;
            if (grabWindow.mayHaveMoved(e.get()))
                ++follows;
        }
    };
    QVERIFY(QTest::qWaitFor(
        [&] {
            takeOwnEvents();
            return pressed;
        },
        Deadline));
    xcb_ungrab_keyboard(m_c, XCB_CURRENT_TIME);
    fake(XCB_KEY_RELEASE, n);
    fake(XCB_KEY_RELEASE, alt);
    fake(XCB_KEY_RELEASE, control);
    takeOwnEvents();
    QCOMPARE(follows, 0);

    // What the focused window hears of the grab: with the grab on the root, that the focus
    // left for an ancestor (GTK's loss of focus); with the grab on the window itself, only
    // that the focus went from the window to the window, each FocusOut followed at once by
    // its FocusIn.
    int keysOfN = 0, toAncestor = 0, otherDetails = 0, unpaired = 0;
    uint8_t last = 0;
    for (const Event &e : takeEvents(program.c)) {
        const uint8_t type = typeOf(e);
        if (type == XCB_KEY_PRESS &&
            reinterpret_cast<const xcb_key_press_event_t *>(e.get())->detail == n)
            ++keysOfN;
        if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
            continue;
        const auto *focus = reinterpret_cast<const xcb_focus_in_event_t *>(e.get());
        QCOMPARE(focus->event, field);
        if (type == XCB_FOCUS_OUT && focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR)
            ++toAncestor;
        if (focus->detail != XCB_NOTIFY_DETAIL_NONLINEAR)
            ++otherDetails;
        if ((type == XCB_FOCUS_IN) != (last == XCB_FOCUS_OUT))
            ++unpaired;
        last = type;
    }
    QCOMPARE(keysOfN, 0); // the grab kept the key from the focused window
    if (onRoot) {
        QCOMPARE_GE(toAncestor, 1);
    } else {
        QCOMPARE(toAncestor, 0);
        QCOMPARE(otherDetails, 0);
        QCOMPARE(unpaired, 0);
        QCOMPARE(last, XCB_FOCUS_IN);
    }
    xcb_ungrab_key(m_c, n, on, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    sync(m_c);
}

void TestFocusGrabWindow::followsTheFocus()
{
    Program program;
    const xcb_window_t first = program.window();
    const xcb_window_t second = program.window();
    const xcb_window_t child = program.window(second);
    const xcb_window_t doomed = program.window();
    program.focus(first);
    FocusGrabWindow grabWindow(m_c, m_root, [this](xcb_window_t w) { return w == m_own; });
    QCOMPARE(grabWindow.window(), first);
    const XcbReply<xcb_get_window_attributes_reply_t> rootAttributes(
        xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_root), nullptr));
    QVERIFY(rootAttributes);
    QVERIFY(rootAttributes->your_event_mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY);

    // Each move of the focus reaches the grabbing side as an event, and following it puts
    // the grab window where the focus is.
    const auto moved = [&] {
        bool any = false;
        for (const Event &e : takeEvents(m_c)) {
            if (grabWindow.mayHaveMoved(e.get()))
                any = grabWindow.follow() || any;
        }
        return any;
    };
    const struct
    {
        const char *what;
        xcb_window_t focus;
        xcb_window_t grabOn;
    } steps[] = {
        {"another window", second, second},
        {"a child of it", child, child},
        {"the root", m_root, m_root},
        {"back to a window", first, first},
        {"no window", XCB_NONE, m_root},
        {"a window again", second, second},
        {"PointerRoot", XCB_INPUT_FOCUS_POINTER_ROOT, m_root},
        {"a window once more", first, first},
        {"this program's own window", m_own, m_root},
        {"out of it", second, second},
    };
    for (const auto &step : steps) {
        if (step.focus == m_own) {
            xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_own, XCB_CURRENT_TIME);
            sync(m_c);
        } else {
            program.focus(step.focus);
        }
        QVERIFY2(moved(), step.what);
        QVERIFY2(grabWindow.window() == step.grabOn, step.what);
        // Nothing more: the events of one move are taken once.
        QVERIFY2(!moved(), step.what);
    }

    // A focused window that goes away gives the focus back to the root (PointerRoot).
    program.focus(doomed);
    QVERIFY(moved());
    QCOMPARE(grabWindow.window(), doomed);
    xcb_destroy_window(program.c, doomed);
    sync(program.c);
    QVERIFY(moved());
    QCOMPARE(grabWindow.window(), m_root);

    // A window manager that only announces the active window is heard too.
    const xcb_atom_t active = [&] {
        const XcbReply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            program.c, xcb_intern_atom(program.c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }();
    xcb_change_property(program.c, XCB_PROP_MODE_REPLACE, m_root, active, XCB_ATOM_WINDOW, 32, 1,
                        &first);
    sync(program.c);
    bool heard = false;
    for (const Event &e : takeEvents(m_c))
        heard = heard || grabWindow.mayHaveMoved(e.get());
    QVERIFY(heard);
}

QTEST_GUILESS_MAIN(TestFocusGrabWindow)
#include "tst_focusgrabwindow.moc"
