// SPDX-License-Identifier: MIT
#include "platform/wayland/wlrkeyboard.h"

#include "platform/logging.h"
#include "platform/wayland/toplevellist.h"
#include "platform/xkb/xkbkeymap.h"

#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QKeySequence>
#include <QSocketNotifier>
#include <QStringList>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The versions understood here.
constexpr uint32_t ToplevelVersion = 3;
constexpr uint32_t KeyboardVersion = 1;
// An X key code is the evdev code the virtual keyboard takes, plus 8.
constexpr quint32 EvdevOffset = 8;

// The keymap the virtual keyboard types with: the compositor hands it to the program that
// gets the keys, so that its key codes mean to that program what they mean here, whatever
// the user's own layout is. US has every key Quillet sends.
xkb_keymap *compileKeymap()
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return keymap;
}

// A key event's time: milliseconds on one clock, as the protocol asks.
uint32_t nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(quint64(ts.tv_sec) * 1000 + quint64(ts.tv_nsec) / 1000000);
}

// A toplevel's handle, and its id in the list.
struct Toplevel
{
    void *owner = nullptr; // the Private that follows it
    zwlr_foreign_toplevel_handle_v1 *handle = nullptr;
    quint32 id = 0;

    ~Toplevel()
    {
        if (handle)
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
};

} // namespace

struct WlrKeyboard::Private
{
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    zwp_virtual_keyboard_manager_v1 *keyboardManager = nullptr;
    zwlr_foreign_toplevel_manager_v1 *toplevelManager = nullptr;
    zwp_virtual_keyboard_v1 *keyboard = nullptr;
    std::unique_ptr<XkbKeymap> keymap;

    std::vector<std::unique_ptr<Toplevel>> toplevels;
    ToplevelList list;

    QSocketNotifier *readable = nullptr;
    QSocketNotifier *writable = nullptr;
    bool broken = false;

    ~Private()
    {
        toplevels.clear();
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (keyboardManager)
            zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
        if (toplevelManager)
            zwlr_foreign_toplevel_manager_v1_destroy(toplevelManager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            if (!broken)
                wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    // Waits up to timeout for the compositor to answer everything sent so far, handling
    // what it says meanwhile. For create() only.
    bool roundtrip(std::chrono::milliseconds timeout);
    bool uploadKeymap();
    // Takes in whatever the compositor has sent, without waiting, and sends what waits.
    void readEvents();
    void flush();
    void fail(const char *what);
    QStringList missing() const;

    void toplevelClosed(Toplevel *toplevel);

    static void registryGlobal(void *data, wl_registry *registry, uint32_t name,
                               const char *interface, uint32_t version);
    static void registryGlobalRemove(void *, wl_registry *, uint32_t) {}
    static void managerToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                                zwlr_foreign_toplevel_handle_v1 *handle);
    static void managerFinished(void *data, zwlr_foreign_toplevel_manager_v1 *);
    static void handleTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *) {}
    static void handleAppId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId);
    static void handleOutputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void handleOutputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
    static void handleState(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states);
    static void handleDone(void *data, zwlr_foreign_toplevel_handle_v1 *);
    static void handleClosed(void *data, zwlr_foreign_toplevel_handle_v1 *);
    static void handleParent(void *, zwlr_foreign_toplevel_handle_v1 *,
                             zwlr_foreign_toplevel_handle_v1 *)
    {}

    static const wl_registry_listener RegistryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener ManagerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener HandleListener;
};

const wl_registry_listener WlrKeyboard::Private::RegistryListener{registryGlobal,
                                                                  registryGlobalRemove};
const zwlr_foreign_toplevel_manager_v1_listener WlrKeyboard::Private::ManagerListener{
    managerToplevel, managerFinished};
const zwlr_foreign_toplevel_handle_v1_listener WlrKeyboard::Private::HandleListener{
    handleTitle, handleAppId, handleOutputEnter, handleOutputLeave,
    handleState, handleDone,  handleClosed,      handleParent};

// The connection.

void WlrKeyboard::Private::registryGlobal(void *data, wl_registry *registry, uint32_t name,
                                          const char *interface, uint32_t version)
{
    auto *d = static_cast<Private *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        // The first seat: a desktop has one.
        if (!d->seat)
            d->seat =
                static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        if (!d->keyboardManager)
            d->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface,
                                 std::min(version, KeyboardVersion)));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        if (!d->toplevelManager) {
            d->toplevelManager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                 std::min(version, ToplevelVersion)));
            // The toplevels come at once, before the answer to the next round trip.
            zwlr_foreign_toplevel_manager_v1_add_listener(d->toplevelManager, &ManagerListener, d);
        }
    }
}

QStringList WlrKeyboard::Private::missing() const
{
    QStringList names;
    if (!seat)
        names << QStringLiteral("a seat");
    if (!keyboardManager)
        names << QString::fromLatin1(zwp_virtual_keyboard_manager_v1_interface.name);
    if (!toplevelManager)
        names << QString::fromLatin1(zwlr_foreign_toplevel_manager_v1_interface.name);
    return names;
}

bool WlrKeyboard::Private::roundtrip(std::chrono::milliseconds timeout)
{
    bool done = false;
    static const wl_callback_listener Answered{[](void *data, wl_callback *callback, uint32_t) {
        *static_cast<bool *>(data) = true;
        wl_callback_destroy(callback);
    }};
    wl_callback *sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &Answered, &done);
    const Clock::time_point due = Clock::now() + timeout;
    const int fd = wl_display_get_fd(display);
    bool failed = false;
    while (!done && !failed) {
        if (wl_display_flush(display) < 0 && errno != EAGAIN)
            break;
        while (!failed && wl_display_prepare_read(display) != 0)
            failed = wl_display_dispatch_pending(display) < 0;
        if (failed || done) {
            if (!failed)
                wl_display_cancel_read(display);
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        const int n = left > 0 ? ::poll(&p, 1, int(left)) : 0;
        if (n <= 0) {
            wl_display_cancel_read(display);
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        failed = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
    }
    if (!done)
        wl_callback_destroy(sync);
    return done && wl_display_get_error(display) == 0;
}

bool WlrKeyboard::Private::uploadKeymap()
{
    keymap = std::make_unique<XkbKeymap>(compileKeymap());
    if (!keymap->keymap())
        return false;
    char *text = xkb_keymap_get_as_string(keymap->keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text)
        return false;
    // The compositor maps the keymap from a file: its text and the closing zero.
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("quillet-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    for (size_t at = 0; written && at < size;) {
        const ssize_t n = ::write(fd, text + at, size - at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += written ? size_t(n) : 0;
    }
    std::free(text);
    if (!written) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    // The request carries a copy of the descriptor.
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    ::close(fd);
    return true;
}

void WlrKeyboard::Private::readEvents()
{
    if (broken)
        return;
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0)
            return fail("handling its events failed");
    }
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0)
            return fail("reading failed");
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0)
        return fail("handling its events failed");
    flush();
}

void WlrKeyboard::Private::flush()
{
    if (broken)
        return;
    if (wl_display_flush(display) >= 0) {
        writable->setEnabled(false);
        return;
    }
    // The compositor is behind: the rest goes once the socket takes it.
    if (errno == EAGAIN)
        writable->setEnabled(true);
    else
        fail("writing failed");
}

void WlrKeyboard::Private::fail(const char *what)
{
    if (broken)
        return;
    broken = true;
    list.clear();
    if (readable) {
        readable->setEnabled(false);
        writable->setEnabled(false);
    }
    const int error = wl_display_get_error(display);
    qCWarning(lcPlatform,
              "Wayland keyboard: the compositor connection broke (%s%s%s); "
              "keystrokes go nowhere",
              what, error ? ": " : "", error ? strerror(error) : "");
}

// The toplevels.

void WlrKeyboard::Private::managerToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                                           zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *d = static_cast<Private *>(data);
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = d;
    toplevel->handle = handle;
    toplevel->id = d->list.add();
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &HandleListener, toplevel.get());
    d->toplevels.push_back(std::move(toplevel));
}

void WlrKeyboard::Private::managerFinished(void *data, zwlr_foreign_toplevel_manager_v1 *)
{
    auto *d = static_cast<Private *>(data);
    qCWarning(lcPlatform, "Wayland keyboard: the compositor no longer lists its windows");
    // The manager is gone with this event; the handles it made stay until they close.
    zwlr_foreign_toplevel_manager_v1_destroy(d->toplevelManager);
    d->toplevelManager = nullptr;
    d->list.clear();
}

void WlrKeyboard::Private::handleAppId(void *data, zwlr_foreign_toplevel_handle_v1 *,
                                       const char *appId)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    static_cast<Private *>(toplevel->owner)->list.setAppId(toplevel->id, QString::fromUtf8(appId));
}

void WlrKeyboard::Private::handleState(void *data, zwlr_foreign_toplevel_handle_v1 *,
                                       wl_array *states)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    const auto *begin = static_cast<const uint32_t *>(states->data);
    const auto *end = begin + states->size / sizeof(uint32_t);
    const bool activated =
        std::find(begin, end, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
    static_cast<Private *>(toplevel->owner)->list.setActivated(toplevel->id, activated);
}

void WlrKeyboard::Private::handleDone(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    static_cast<Private *>(toplevel->owner)->list.done(toplevel->id);
}

void WlrKeyboard::Private::handleClosed(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    static_cast<Private *>(toplevel->owner)->toplevelClosed(toplevel);
}

void WlrKeyboard::Private::toplevelClosed(Toplevel *toplevel)
{
    list.remove(toplevel->id);
    const auto it = std::find_if(toplevels.begin(), toplevels.end(),
                                 [&](const auto &t) { return t.get() == toplevel; });
    if (it != toplevels.end())
        toplevels.erase(it);
}

// The object.

WlrKeyboard::WlrKeyboard(QObject *parent, std::unique_ptr<Private> p)
    : Keyboard(parent), d(std::move(p))
{
    const int fd = wl_display_get_fd(d->display);
    d->readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    d->writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    d->writable->setEnabled(false);
    connect(d->readable, &QSocketNotifier::activated, this, [this] { d->readEvents(); });
    connect(d->writable, &QSocketNotifier::activated, this, [this] { d->flush(); });
}

WlrKeyboard::~WlrKeyboard()
{
    // The notifiers go before the connection whose socket they watch.
    delete d->readable;
    delete d->writable;
    d->readable = d->writable = nullptr;
}

std::unique_ptr<WlrKeyboard> WlrKeyboard::create(QObject *parent, std::chrono::milliseconds timeout)
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return nullptr;
    auto d = std::make_unique<Private>();
    d->display = wl_display_connect(name.constData());
    if (!d->display) {
        qCInfo(lcPlatform, "Wayland keyboard: no compositor answers at %s", name.constData());
        return nullptr;
    }
    d->registry = wl_display_get_registry(d->display);
    wl_registry_add_listener(d->registry, &Private::RegistryListener, d.get());
    if (!d->roundtrip(timeout)) {
        qCWarning(lcPlatform, "Wayland keyboard: the compositor did not answer");
        return nullptr;
    }
    if (const QStringList missing = d->missing(); !missing.isEmpty()) {
        qCInfo(lcPlatform).noquote()
            << "Wayland keyboard: the compositor offers no" << missing.join(QStringLiteral(", "));
        return nullptr;
    }
    if (!d->uploadKeymap()) {
        qCWarning(lcPlatform, "Wayland keyboard: no keymap to type with");
        return nullptr;
    }
    // The virtual keyboard and the windows' first states; a compositor that refuses the
    // keyboard says so here.
    if (!d->roundtrip(timeout)) {
        qCWarning(lcPlatform, "Wayland keyboard: the compositor refused the virtual keyboard "
                              "or did not answer");
        return nullptr;
    }
    return std::unique_ptr<WlrKeyboard>(new WlrKeyboard(parent, std::move(d)));
}

bool WlrKeyboard::canSendKeys() const
{
    return !d->broken && d->keyboard;
}

FocusedWindow WlrKeyboard::focusedWindow()
{
    // What the compositor said since the notifier last fired: the focus may have just moved.
    d->readEvents();
    if (d->broken)
        return {};
    return d->list.focused();
}

void WlrKeyboard::sendKeystrokes(const QList<QKeyCombination> &keys)
{
    if (!canSendKeys() || keys.isEmpty())
        return;
    for (const QKeyCombination key : keys) {
        const std::optional<XkbKeymap::Keystroke> stroke = d->keymap->keystroke(key, 0);
        if (!stroke) {
            qCWarning(lcPlatform).noquote()
                << "no key of the virtual keyboard types" << QKeySequence(key).toString();
            continue;
        }
        // The modifiers as a state, not as keys: the program sees exactly them with the key,
        // and none after it.
        const uint32_t time = nowMs();
        if (stroke->modifiers)
            zwp_virtual_keyboard_v1_modifiers(d->keyboard, stroke->modifiers, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(d->keyboard, time, stroke->keycode - EvdevOffset,
                                    WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(d->keyboard, time, stroke->keycode - EvdevOffset,
                                    WL_KEYBOARD_KEY_STATE_RELEASED);
        if (stroke->modifiers)
            zwp_virtual_keyboard_v1_modifiers(d->keyboard, 0, 0, 0, 0);
    }
    d->flush();
}

KeyGrab WlrKeyboard::grabKey(QKeyCombination key)
{
    Q_UNUSED(key);
    return KeyGrab::Unsupported;
}
