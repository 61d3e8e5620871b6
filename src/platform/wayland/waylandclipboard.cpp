// SPDX-License-Identifier: MIT
#include "platform/wayland/waylandclipboard.h"

#include "platform/logging.h"

#include "ext-data-control-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <QStringDecoder>

#include <wayland-client.h>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The two protocols are the same protocol under two names: the same requests and events in
// the same order. One code path speaks both, through the interfaces of the one bound.
struct Protocol
{
    const char *name;
    const wl_interface *manager;
    const wl_interface *device;
    const wl_interface *source;
    const wl_interface *offer;
    uint32_t version;      // the highest version understood here
    uint32_t primarySince; // the version that brought the primary selection
};

const Protocol ExtProtocol{"ext_data_control_manager_v1",
                           &ext_data_control_manager_v1_interface,
                           &ext_data_control_device_v1_interface,
                           &ext_data_control_source_v1_interface,
                           &ext_data_control_offer_v1_interface,
                           1,
                           1};
const Protocol WlrProtocol{"zwlr_data_control_manager_v1",
                           &zwlr_data_control_manager_v1_interface,
                           &zwlr_data_control_device_v1_interface,
                           &zwlr_data_control_source_v1_interface,
                           &zwlr_data_control_offer_v1_interface,
                           2,
                           2};

// Request numbers, the same in both protocols.
enum : uint32_t {
    ManagerCreateDataSource = 0,
    ManagerGetDataDevice = 1,
    ManagerDestroy = 2,
    DeviceSetSelection = 0,
    DeviceDestroy = 1,
    DeviceSetPrimarySelection = 2,
    SourceOffer = 0,
    SourceDestroy = 1,
    OfferReceive = 0,
    OfferDestroy = 1,
};

// The text types, best first. STRING is Latin-1 (as on X11, which XWayland's owners
// come from); the others are UTF-8.
const char *const TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                 "STRING"};
bool isLatin1Type(const QByteArray &type)
{
    return type == "STRING";
}
bool isTextType(const QByteArray &type)
{
    return std::any_of(std::begin(TextTypes), std::end(TextTypes),
                       [&](const char *t) { return type == t; });
}

// What an offer of this program's own carries beside the text types, so that its change
// is known as this program's own: the process and the number of the offer.
QByteArray ownMarker(quint64 serial)
{
    return "application/x-quillet-copy-" + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(serial);
}
const QByteArray OwnMarkerPrefix =
    "application/x-quillet-copy-" + QByteArray::number(qint64(::getpid())) + '-';

// A part read from, or written to, a pipe at a time.
constexpr qsizetype PartBytes = qsizetype(64) * 1024;
// Parts read in one turn of the loop, so that a fast owner leaves room for the rest.
constexpr int PartsPerTurn = 16;
// Programs that may be receiving this program's text at once; more are refused.
constexpr size_t MaxWriters = 16;
// An offer naming more types than this keeps the first ones only.
constexpr qsizetype MaxOfferTypes = 64;
// Connecting again after the connection broke: the first wait, doubled after each failure
// up to the last, and repeated at the last while the compositor is away.
constexpr int ReconnectFirstMs = 100;
constexpr int ReconnectLastMs = 5000;
// A read of this many bytes or more gives its memory back when it ends.
constexpr qsizetype LargeRead = qsizetype(1024) * 1024;

struct Offer
{
    wl_proxy *proxy = nullptr;
    QList<QByteArray> types;

    ~Offer()
    {
        if (proxy)
            wl_proxy_marshal_flags(proxy, OfferDestroy, nullptr, wl_proxy_get_version(proxy),
                                   WL_MARSHAL_FLAG_DESTROY);
    }
};

struct Source
{
    void *owner = nullptr; // the Private that made it
    wl_proxy *proxy = nullptr;
    std::shared_ptr<const QString> text;
    std::shared_ptr<const QByteArray> utf8; // made when first asked for

    ~Source()
    {
        if (proxy)
            wl_proxy_marshal_flags(proxy, SourceDestroy, nullptr, wl_proxy_get_version(proxy),
                                   WL_MARSHAL_FLAG_DESTROY);
    }
};

// Sends a text to a program that asked for it.
struct Writer
{
    int fd = -1;
    QByteArray bytes;
    qsizetype written = 0;
    Clock::time_point due;
};

// The read in progress.
struct Read
{
    quint64 change = 0;
    int fd = -1;
    bool latin1 = false;
    QStringDecoder decoder{QStringDecoder::Utf8};
    QString text;
    qsizetype bytes = 0;
    wl_callback *sync = nullptr; // the pipe ended; awaiting the compositor's word
    Clock::time_point due;
};

struct Request
{
    enum Kind { Set, Clear, SetPrimary } kind;
    QString text;
};

} // namespace

struct WaylandClipboard::Private
{
    WaylandClipboard *q = nullptr;
    Limits limits{};
    QByteArray displayName;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> readRequested{false};
    std::atomic<quint64> latest{0};
    std::atomic<bool> primary{false};
    std::atomic<const Protocol *> protocolInUse{nullptr};

    std::mutex mutex; // guards requests
    // The requests of the user-interface thread not yet answered by the compositor.
    std::atomic<int> pendingOffers{0};
    std::deque<Request> requests;

    // The connection, on the reader's thread only (and on the creating thread before it
    // starts).
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *registryDone = nullptr;
    wl_callback *deviceSettled = nullptr; // answered once the device's first events came
    bool selectionSeen = false;
    wl_seat *seat = nullptr;
    wl_proxy *manager = nullptr;
    wl_proxy *device = nullptr;
    const Protocol *protocol = nullptr;
    bool connected = false;                 // the device exists
    bool failed = false;                    // the compositor offers no data-control or seat
    int reconnectWaitMs = ReconnectFirstMs; // the next wait; from the first after a success

    std::vector<std::unique_ptr<Offer>> introduced; // offers not yet named by an event
    std::unique_ptr<Offer> selection;
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<Writer> writers;
    std::optional<Read> read;
    quint64 ownSerial = 0; // the last offer of this program's own put on the clipboard
    std::shared_ptr<const QString> ownText;

    ~Private()
    {
        stop();
        disconnect();
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void stop()
    {
        if (thread.joinable()) {
            stopping = true;
            wake();
            thread.join();
        }
    }

    void wake() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
    }
    void drainWake() const
    {
        uint64_t n = 0;
        [[maybe_unused]] const ssize_t got = ::read(wakeFd, &n, sizeof n);
    }

    bool beginConnect();
    void registryComplete();
    void disconnect();
    void runThread();
    bool reconnect();
    bool run();
    void takeRequests();
    void offerText(const Request &request);
    int timeoutMs(Clock::time_point now) const;
    void checkDeadlines(Clock::time_point now);

    void introduce(wl_proxy *offer);
    void selectionChanged(wl_proxy *offer);
    void primaryChanged(wl_proxy *offer);
    void startRead(quint64 change);
    void readPipe();
    void pipeEnded();
    void finish(const std::optional<QString> &text, bool tooLarge = false);
    void endRead();

    void send(Source *source, const QByteArray &type, int fd);
    void writePipes();
    void sourceCancelled(Source *source);

    // The listeners. The two protocols' listeners have the same layout: the wlr ones
    // stand for both.
    static void registryGlobal(void *data, wl_registry *registry, uint32_t name,
                               const char *interface, uint32_t version);
    static void registryGlobalRemove(void *, wl_registry *, uint32_t) {}
    static void registryDoneCallback(void *data, wl_callback *callback, uint32_t);
    static void offerType(void *data, zwlr_data_control_offer_v1 *, const char *type);
    static void deviceDataOffer(void *data, zwlr_data_control_device_v1 *,
                                zwlr_data_control_offer_v1 *id);
    static void deviceSelection(void *data, zwlr_data_control_device_v1 *,
                                zwlr_data_control_offer_v1 *id);
    static void deviceFinished(void *data, zwlr_data_control_device_v1 *);
    static void devicePrimarySelection(void *data, zwlr_data_control_device_v1 *,
                                       zwlr_data_control_offer_v1 *id);
    static void sourceSend(void *data, zwlr_data_control_source_v1 *, const char *type, int32_t fd);
    static void sourceCancelledEvent(void *data, zwlr_data_control_source_v1 *);
    static void readSynced(void *data, wl_callback *callback, uint32_t);
    static void offeredCallback(void *data, wl_callback *callback, uint32_t);
    // count requests of the user-interface thread have reached the compositor.
    void settleOffers(int count);
    // How many requests each unanswered sync after them stands for.
    std::deque<int> offeredCounts;
    static void deviceSettledCallback(void *data, wl_callback *callback, uint32_t);

    static const wl_registry_listener RegistryListener;
    static const wl_callback_listener RegistryDoneListener;
    static const zwlr_data_control_offer_v1_listener OfferListener;
    static const zwlr_data_control_device_v1_listener DeviceListener;
    static const zwlr_data_control_source_v1_listener SourceListener;
    static const wl_callback_listener ReadSyncListener;
    static const wl_callback_listener OfferedListener;
    static const wl_callback_listener DeviceSettledListener;
};

const wl_registry_listener WaylandClipboard::Private::RegistryListener{registryGlobal,
                                                                       registryGlobalRemove};
const wl_callback_listener WaylandClipboard::Private::RegistryDoneListener{registryDoneCallback};
const zwlr_data_control_offer_v1_listener WaylandClipboard::Private::OfferListener{offerType};
const zwlr_data_control_device_v1_listener WaylandClipboard::Private::DeviceListener{
    deviceDataOffer, deviceSelection, deviceFinished, devicePrimarySelection};
const zwlr_data_control_source_v1_listener WaylandClipboard::Private::SourceListener{
    sourceSend, sourceCancelledEvent};
const wl_callback_listener WaylandClipboard::Private::ReadSyncListener{readSynced};
const wl_callback_listener WaylandClipboard::Private::OfferedListener{offeredCallback};
const wl_callback_listener WaylandClipboard::Private::DeviceSettledListener{deviceSettledCallback};

// The connection.

bool WaylandClipboard::Private::beginConnect()
{
    display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return false;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, this);
    // The globals come before the answer to this.
    registryDone = wl_display_sync(display);
    wl_callback_add_listener(registryDone, &RegistryDoneListener, this);
    failed = false;
    return true;
}

void WaylandClipboard::Private::registryGlobal(void *data, wl_registry *registry, uint32_t name,
                                               const char *interface, uint32_t version)
{
    auto *d = static_cast<Private *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        // The first seat: a desktop has one.
        if (!d->seat)
            d->seat =
                static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        return;
    }
    for (const Protocol *p : {&ExtProtocol, &WlrProtocol}) {
        if (std::strcmp(interface, p->name) != 0)
            continue;
        // The newer protocol wins over the older one.
        if (d->manager && d->protocol == &ExtProtocol)
            return;
        if (d->manager)
            wl_proxy_marshal_flags(d->manager, ManagerDestroy, nullptr,
                                   wl_proxy_get_version(d->manager), WL_MARSHAL_FLAG_DESTROY);
        d->manager = static_cast<wl_proxy *>(
            wl_registry_bind(registry, name, p->manager, std::min(version, p->version)));
        d->protocol = p;
        return;
    }
}

void WaylandClipboard::Private::registryDoneCallback(void *data, wl_callback *callback, uint32_t)
{
    auto *d = static_cast<Private *>(data);
    wl_callback_destroy(callback);
    d->registryDone = nullptr;
    d->registryComplete();
}

void WaylandClipboard::Private::registryComplete()
{
    if (!manager || !seat) {
        qCWarning(lcClipboard, "Wayland clipboard: the compositor offers %s",
                  manager ? "no seat" : "no data-control");
        failed = true;
        return;
    }
    const uint32_t version = wl_proxy_get_version(manager);
    device = wl_proxy_marshal_flags(manager, ManagerGetDataDevice, protocol->device, version, 0,
                                    nullptr, seat);
    wl_proxy_add_listener(device,
                          reinterpret_cast<void (**)(void)>(
                              const_cast<zwlr_data_control_device_v1_listener *>(&DeviceListener)),
                          this);
    primary = version >= protocol->primarySince;
    protocolInUse = protocol;
    connected = true;
    reconnectWaitMs = ReconnectFirstMs;
    // A compositor should tell the selection at once, but some (KWin 5.27) say nothing of
    // an empty one.
    selectionSeen = false;
    deviceSettled = wl_display_sync(display);
    wl_callback_add_listener(deviceSettled, &DeviceSettledListener, this);
}

void WaylandClipboard::Private::deviceSettledCallback(void *data, wl_callback *callback, uint32_t)
{
    auto *d = static_cast<Private *>(data);
    wl_callback_destroy(callback);
    d->deviceSettled = nullptr;
    if (!d->selectionSeen) {
        ++d->latest;
        d->startRead(d->latest.load());
    }
}

void WaylandClipboard::Private::disconnect()
{
    if (read)
        endRead();
    for (const Writer &w : writers)
        ::close(w.fd);
    writers.clear();
    introduced.clear();
    selection.reset();
    sources.clear();
    ownSerial = 0;
    ownText.reset();
    if (device)
        wl_proxy_marshal_flags(device, DeviceDestroy, nullptr, wl_proxy_get_version(device),
                               WL_MARSHAL_FLAG_DESTROY);
    device = nullptr;
    if (manager)
        wl_proxy_marshal_flags(manager, ManagerDestroy, nullptr, wl_proxy_get_version(manager),
                               WL_MARSHAL_FLAG_DESTROY);
    manager = nullptr;
    protocol = nullptr;
    if (registryDone)
        wl_callback_destroy(registryDone);
    registryDone = nullptr;
    if (deviceSettled)
        wl_callback_destroy(deviceSettled);
    deviceSettled = nullptr;
    if (seat)
        wl_seat_destroy(seat);
    seat = nullptr;
    if (registry)
        wl_registry_destroy(registry);
    registry = nullptr;
    if (display)
        wl_display_disconnect(display);
    display = nullptr;
    connected = false;
}

void WaylandClipboard::Private::runThread()
{
    pthread_setname_np(pthread_self(), "wl clipboard");
    // A program that closes its end before it has the whole text must not end this one:
    // writes to its pipe fail with EPIPE instead (the signal goes to the writing thread).
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (!stopping) {
        run();
        if (stopping)
            break;
        qCWarning(lcClipboard, "Wayland clipboard: the compositor connection broke; connecting "
                               "again");
        disconnect();
        if (!reconnect())
            break;
    }
}

bool WaylandClipboard::Private::reconnect()
{
    // The compositor may be gone for good or restarting: the waits grow to a slow pace
    // and stay there until a connection has its data device, so a broken session (or a
    // compositor without data-control) costs a wake-up every few seconds.
    while (true) {
        pollfd wakePoll{wakeFd, POLLIN, 0};
        if (::poll(&wakePoll, 1, reconnectWaitMs) < 0 && errno != EINTR)
            return false;
        if (stopping)
            return false;
        if (wakePoll.revents & POLLIN)
            drainWake();
        reconnectWaitMs = std::min(reconnectWaitMs * 2, ReconnectLastMs);
        {
            // What was asked meanwhile went to a clipboard that is gone.
            const std::lock_guard lock(mutex);
            requests.clear();
        }
        // Nothing is on its way any more: a paste waiting for it need not wait.
        offeredCounts.clear();
        if (pendingOffers.exchange(0) > 0)
            QMetaObject::invokeMethod(q, &Clipboard::textOffered, Qt::QueuedConnection);
        // Waits for the compositor's globals in the loop, where it can be stopped.
        if (beginConnect())
            return true;
    }
}

bool WaylandClipboard::Private::run()
{
    const int displayFd = wl_display_get_fd(display);
    std::vector<pollfd> fds;
    while (!stopping) {
        if (failed || (!connected && !registryDone))
            return false;
        if (connected) {
            takeRequests();
            if (readRequested.exchange(false)) {
                ++latest;
                startRead(latest.load());
            }
        }
        checkDeadlines(Clock::now());
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        bool flushPending = false;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                return false;
            }
            flushPending = true;
        }
        fds.clear();
        fds.push_back({displayFd, short(POLLIN | (flushPending ? POLLOUT : 0)), 0});
        fds.push_back({wakeFd, POLLIN, 0});
        const size_t readAt = fds.size();
        if (read && read->fd >= 0)
            fds.push_back({read->fd, POLLIN, 0});
        const size_t writersAt = fds.size();
        for (const Writer &w : writers)
            fds.push_back({w.fd, POLLOUT, 0});
        const int timeout = timeoutMs(Clock::now());
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            wl_display_cancel_read(display);
            qCWarning(lcClipboard, "Wayland clipboard: poll failed (%s)", strerror(errno));
            return false;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (fds[1].revents & POLLIN)
            drainWake();
        // The read and the writers as they were when polled: dispatching may have ended
        // the read, or a cancelled source its writers' text (they keep their copy).
        if (readAt < writersAt && read && read->fd == fds[readAt].fd && fds[readAt].revents)
            readPipe();
        bool anyWritable = false;
        for (size_t i = writersAt; i < fds.size(); ++i)
            anyWritable = anyWritable || fds[i].revents != 0;
        if (anyWritable)
            writePipes();
    }
    return true;
}

int WaylandClipboard::Private::timeoutMs(Clock::time_point now) const
{
    std::optional<Clock::time_point> next;
    if (read)
        next = read->due;
    for (const Writer &w : writers)
        next = next ? std::min(*next, w.due) : w.due;
    if (!next)
        return -1;
    if (*next <= now)
        return 0;
    // Rounded up, so that a wake-up never comes before the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return int(std::min<qint64>(ms, INT_MAX));
}

void WaylandClipboard::Private::checkDeadlines(Clock::time_point now)
{
    if (read && read->due <= now) {
        qCDebug(lcClipboard, "Wayland clipboard: change %llu: the owner made no progress",
                static_cast<unsigned long long>(read->change));
        finish(std::nullopt);
    }
    const auto late = std::remove_if(writers.begin(), writers.end(), [&](const Writer &w) {
        if (w.due > now)
            return false;
        qCDebug(lcClipboard, "Wayland clipboard: a program did not take the text in time");
        ::close(w.fd);
        return true;
    });
    writers.erase(late, writers.end());
}

// What the user-interface thread asked.

void WaylandClipboard::Private::takeRequests()
{
    std::deque<Request> taken;
    {
        const std::lock_guard lock(mutex);
        taken.swap(requests);
    }
    for (const Request &r : taken)
        offerText(r);
    if (taken.empty())
        return;
    // The compositor answers once it has taken the requests before, so once the new
    // selection is with the program that has the focus: a paste keystroke then finds it.
    // Answers come in the order asked, on one connection.
    offeredCounts.push_back(int(taken.size()));
    wl_callback_add_listener(wl_display_sync(display), &OfferedListener, this);
}

void WaylandClipboard::Private::offeredCallback(void *data, wl_callback *callback, uint32_t)
{
    wl_callback_destroy(callback);
    auto *p = static_cast<Private *>(data);
    if (p->offeredCounts.empty())
        return;
    const int count = p->offeredCounts.front();
    p->offeredCounts.pop_front();
    p->settleOffers(count);
}

void WaylandClipboard::Private::settleOffers(int count)
{
    if (pendingOffers.fetch_sub(count) - count <= 0) {
        pendingOffers.store(0);
        QMetaObject::invokeMethod(q, &Clipboard::textOffered, Qt::QueuedConnection);
    }
}

void WaylandClipboard::Private::offerText(const Request &request)
{
    const uint32_t version = wl_proxy_get_version(device);
    if (request.kind == Request::Clear) {
        ownSerial = 0;
        ownText.reset();
        wl_proxy_marshal_flags(device, DeviceSetSelection, nullptr, version, 0, nullptr);
        return;
    }
    auto source = std::make_unique<Source>();
    source->owner = this;
    source->text = std::make_shared<const QString>(request.text);
    source->proxy = wl_proxy_marshal_flags(manager, ManagerCreateDataSource, protocol->source,
                                           wl_proxy_get_version(manager), 0, nullptr);
    wl_proxy_add_listener(source->proxy,
                          reinterpret_cast<void (**)(void)>(
                              const_cast<zwlr_data_control_source_v1_listener *>(&SourceListener)),
                          source.get());
    for (const char *type : TextTypes)
        wl_proxy_marshal_flags(source->proxy, SourceOffer, nullptr,
                               wl_proxy_get_version(source->proxy), 0, type);
    if (request.kind == Request::Set) {
        static quint64 serials = 0;
        ownSerial = ++serials;
        ownText = source->text;
        wl_proxy_marshal_flags(source->proxy, SourceOffer, nullptr,
                               wl_proxy_get_version(source->proxy), 0,
                               ownMarker(ownSerial).constData());
        wl_proxy_marshal_flags(device, DeviceSetSelection, nullptr, version, 0, source->proxy);
    } else {
        wl_proxy_marshal_flags(device, DeviceSetPrimarySelection, nullptr, version, 0,
                               source->proxy);
    }
    sources.push_back(std::move(source));
}

// Reading.

void WaylandClipboard::Private::offerType(void *data, zwlr_data_control_offer_v1 *,
                                          const char *type)
{
    auto *offer = static_cast<Offer *>(data);
    if (offer->types.size() < MaxOfferTypes)
        offer->types.append(QByteArray(type));
}

void WaylandClipboard::Private::deviceDataOffer(void *data, zwlr_data_control_device_v1 *,
                                                zwlr_data_control_offer_v1 *id)
{
    static_cast<Private *>(data)->introduce(reinterpret_cast<wl_proxy *>(id));
}

void WaylandClipboard::Private::deviceSelection(void *data, zwlr_data_control_device_v1 *,
                                                zwlr_data_control_offer_v1 *id)
{
    static_cast<Private *>(data)->selectionChanged(reinterpret_cast<wl_proxy *>(id));
}

void WaylandClipboard::Private::deviceFinished(void *data, zwlr_data_control_device_v1 *)
{
    // The seat went: this connection can read no more; a new one finds the seat there is.
    qCWarning(lcClipboard, "Wayland clipboard: the data device was finished");
    static_cast<Private *>(data)->failed = true;
}

void WaylandClipboard::Private::devicePrimarySelection(void *data, zwlr_data_control_device_v1 *,
                                                       zwlr_data_control_offer_v1 *id)
{
    static_cast<Private *>(data)->primaryChanged(reinterpret_cast<wl_proxy *>(id));
}

void WaylandClipboard::Private::introduce(wl_proxy *proxy)
{
    auto offer = std::make_unique<Offer>();
    offer->proxy = proxy;
    wl_proxy_add_listener(proxy,
                          reinterpret_cast<void (**)(void)>(
                              const_cast<zwlr_data_control_offer_v1_listener *>(&OfferListener)),
                          offer.get());
    introduced.push_back(std::move(offer));
}

namespace {

std::unique_ptr<Offer> takeOffer(std::vector<std::unique_ptr<Offer>> &introduced, wl_proxy *proxy)
{
    const auto it = std::find_if(introduced.begin(), introduced.end(),
                                 [&](const auto &o) { return o->proxy == proxy; });
    if (it == introduced.end())
        return nullptr;
    std::unique_ptr<Offer> offer = std::move(*it);
    introduced.erase(it);
    return offer;
}

} // namespace

void WaylandClipboard::Private::selectionChanged(wl_proxy *proxy)
{
    // A new change: a read in progress is of no use any more. One whose owner had begun
    // to send is a failed read: an owner that goes away mid-text replaces the selection,
    // and what came of its text may be cut short.
    ++latest;
    selectionSeen = true;
    if (read && (read->bytes > 0 || read->sync))
        finish(std::nullopt);
    endRead();
    selection = takeOffer(introduced, proxy);
    startRead(latest.load());
}

void WaylandClipboard::Private::primaryChanged(wl_proxy *proxy)
{
    // The primary selection is not read: its offer goes at once.
    takeOffer(introduced, proxy);
}

void WaylandClipboard::Private::startRead(quint64 change)
{
    endRead();
    if (!selection) {
        // Nobody owns the clipboard: it holds no text.
        q->textRead({change, QString()});
        return;
    }
    for (const QByteArray &type : std::as_const(selection->types)) {
        if (!type.startsWith(OwnMarkerPrefix))
            continue;
        // This program's own text: it is known here, and reading it through the
        // compositor would count as another program's paste.
        if (type.mid(OwnMarkerPrefix.size()).toULongLong() != ownSerial || !ownText)
            return; // an older offer of ours, already replaced: its own change follows
        const bool tooLarge = ownText->size() * 3 > limits.maxTextBytes &&
                              ownText->toUtf8().size() > limits.maxTextBytes;
        read.emplace();
        read->change = change;
        if (tooLarge)
            finish(std::nullopt, true);
        else
            finish(*ownText);
        return;
    }
    QByteArray chosen;
    for (const char *type : TextTypes) {
        if (selection->types.contains(QByteArrayView(type))) {
            chosen = type;
            break;
        }
    }
    if (chosen.isEmpty()) {
        q->textRead({change, QString()}); // no text on the clipboard
        return;
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) < 0) {
        qCWarning(lcClipboard, "Wayland clipboard: no pipe (%s)", strerror(errno));
        q->textRead({change, std::nullopt});
        return;
    }
    // The request takes a copy of the writing end: ours closes, so the owner's close is
    // the end of the text.
    wl_proxy_marshal_flags(selection->proxy, OfferReceive, nullptr,
                           wl_proxy_get_version(selection->proxy), 0, chosen.constData(), ends[1]);
    ::close(ends[1]);
    read.emplace();
    read->change = change;
    read->fd = ends[0];
    read->latin1 = isLatin1Type(chosen);
    read->due = Clock::now() + limits.noProgress;
}

void WaylandClipboard::Private::readPipe()
{
    char part[PartBytes];
    for (int i = 0; i < PartsPerTurn; ++i) {
        const ssize_t n = ::read(read->fd, part, sizeof part);
        if (n > 0) {
            if (read->bytes + n > limits.maxTextBytes) {
                finish(std::nullopt, true);
                return;
            }
            read->bytes += n;
            if (read->latin1)
                read->text += QLatin1StringView(part, n);
            else
                read->text += read->decoder.decode(QByteArrayView(part, n));
            read->due = Clock::now() + limits.noProgress;
            continue;
        }
        if (n == 0) {
            pipeEnded();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            qCDebug(lcClipboard, "Wayland clipboard: reading failed (%s)", strerror(errno));
            finish(std::nullopt);
        }
        return;
    }
}

void WaylandClipboard::Private::pipeEnded()
{
    ::close(read->fd);
    read->fd = -1;
    // An owner that went away mid-text closed the pipe too. The compositor has its
    // word on that by the time it answers this: the owner's selection is replaced first,
    // and the read with it.
    read->sync = wl_display_sync(display);
    wl_callback_add_listener(read->sync, &ReadSyncListener, this);
}

void WaylandClipboard::Private::readSynced(void *data, wl_callback *callback, uint32_t)
{
    auto *d = static_cast<Private *>(data);
    if (!d->read || d->read->sync != callback) {
        wl_callback_destroy(callback);
        return;
    }
    d->read->sync = nullptr;
    wl_callback_destroy(callback);
    QString text = std::move(d->read->text);
    if (!d->read->latin1)
        text += d->read->decoder.decode(QByteArrayView()); // a sequence cut at the end
    d->finish(std::move(text));
}

void WaylandClipboard::Private::finish(const std::optional<QString> &text, bool tooLarge)
{
    const quint64 of = read->change;
    endRead();
    if (tooLarge) {
        qCInfo(lcClipboard,
               "Wayland clipboard: change %llu: the text passes the limit of %lld bytes",
               static_cast<unsigned long long>(of), static_cast<long long>(limits.maxTextBytes));
    } else {
        const QString what = text ? QString::number(text->size()) + QStringLiteral(" characters")
                                  : QStringLiteral("failed");
        qCDebug(lcClipboard, "Wayland clipboard: change %llu: %s",
                static_cast<unsigned long long>(of), qPrintable(what));
    }
    q->textRead({of, text, tooLarge});
}

void WaylandClipboard::Private::endRead()
{
    if (!read)
        return;
    if (read->fd >= 0)
        ::close(read->fd);
    if (read->sync)
        wl_callback_destroy(read->sync);
    const bool large = read->bytes >= LargeRead;
    read.reset();
    // The parts of a large text would otherwise leave their memory with the program.
    if (large)
        malloc_trim(0);
}

// Answering other programs.

void WaylandClipboard::Private::sourceSend(void *data, zwlr_data_control_source_v1 *,
                                           const char *type, int32_t fd)
{
    auto *source = static_cast<Source *>(data);
    static_cast<Private *>(source->owner)->send(source, QByteArray(type), fd);
}

void WaylandClipboard::Private::sourceCancelledEvent(void *data, zwlr_data_control_source_v1 *)
{
    auto *source = static_cast<Source *>(data);
    static_cast<Private *>(source->owner)->sourceCancelled(source);
}

void WaylandClipboard::Private::send(Source *source, const QByteArray &type, int fd)
{
    if (!isTextType(type) || writers.size() >= MaxWriters) {
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        return;
    }
    Writer w;
    w.fd = fd;
    w.bytes = isLatin1Type(type) ? source->text->toLatin1() : source->text->toUtf8();
    w.due = Clock::now() + limits.noProgress;
    writers.push_back(std::move(w));
    writePipes();
}

void WaylandClipboard::Private::writePipes()
{
    const auto ended = std::remove_if(writers.begin(), writers.end(), [&](Writer &w) {
        while (w.written < w.bytes.size()) {
            const qsizetype part = std::min(w.bytes.size() - w.written, PartBytes);
            const ssize_t n = ::write(w.fd, w.bytes.constData() + w.written, size_t(part));
            if (n > 0) {
                w.written += n;
                w.due = Clock::now() + limits.noProgress;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return false;
            if (n < 0 && errno == EPIPE) {
                // Take the blocked signal that came with it, so that none stays pending.
                sigset_t pipeSignal;
                sigemptyset(&pipeSignal);
                sigaddset(&pipeSignal, SIGPIPE);
                const timespec now{0, 0};
                sigtimedwait(&pipeSignal, nullptr, &now);
            }
            qCDebug(lcClipboard, "Wayland clipboard: a program closed before it had the text");
            ::close(w.fd);
            return true;
        }
        ::close(w.fd);
        // The other program has all of the text: a paste was taken.
        QMetaObject::invokeMethod(q, &Clipboard::textTaken, Qt::QueuedConnection);
        return true;
    });
    writers.erase(ended, writers.end());
}

void WaylandClipboard::Private::sourceCancelled(Source *source)
{
    // Replaced by a newer selection. The writers keep their copies of its text.
    const auto it = std::find_if(sources.begin(), sources.end(),
                                 [&](const auto &s) { return s.get() == source; });
    if (it != sources.end())
        sources.erase(it);
}

// The object.

WaylandClipboard::WaylandClipboard(QObject *parent, std::unique_ptr<Private> p)
    : Clipboard(parent), d(std::move(p))
{
    qRegisterMetaType<ClipboardText>();
    d->q = this;
}

WaylandClipboard::~WaylandClipboard()
{
    // The thread ends before the object whose signals it emits.
    d->stop();
}

WaylandClipboard::Limits WaylandClipboard::defaultLimits()
{
    return {ClipboardLimits::MaxTextBytes, ClipboardLimits::NoProgressDeadline};
}

std::unique_ptr<WaylandClipboard> WaylandClipboard::create(QObject *parent)
{
    return create(defaultLimits(), parent);
}

std::unique_ptr<WaylandClipboard> WaylandClipboard::create(const Limits &limits, QObject *parent)
{
    auto d = std::make_unique<Private>();
    d->limits = limits;
    // The compositor of this moment (libwayland's default when none is named): a later
    // change of the environment does not move it.
    d->displayName = qgetenv("WAYLAND_DISPLAY");
    d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wakeFd < 0 || !d->beginConnect())
        return nullptr;
    // One round trip gives the globals and the data device; the device's first selection
    // comes on the thread.
    if (wl_display_roundtrip(d->display) < 0 || !d->connected)
        return nullptr;
    std::unique_ptr<WaylandClipboard> clipboard(new WaylandClipboard(parent, std::move(d)));
    Private *p = clipboard->d.get();
    p->thread = std::thread([p] { p->runThread(); });
    return clipboard;
}

bool WaylandClipboard::clear()
{
    d->pendingOffers.fetch_add(1);
    {
        const std::lock_guard lock(d->mutex);
        d->requests.push_back({Request::Clear, QString()});
    }
    d->wake();
    return true;
}

bool WaylandClipboard::setText(const QString &text)
{
    d->pendingOffers.fetch_add(1);
    {
        const std::lock_guard lock(d->mutex);
        d->requests.push_back({Request::Set, text});
    }
    d->wake();
    return true;
}

bool WaylandClipboard::setSelectionText(const QString &text)
{
    if (!d->primary)
        return false;
    d->pendingOffers.fetch_add(1);
    {
        const std::lock_guard lock(d->mutex);
        d->requests.push_back({Request::SetPrimary, text});
    }
    d->wake();
    return true;
}

void WaylandClipboard::read()
{
    d->readRequested = true;
    d->wake();
}

quint64 WaylandClipboard::latestChange() const
{
    return d->latest.load();
}

bool WaylandClipboard::textPending() const
{
    return d->pendingOffers.load() > 0;
}

QString WaylandClipboard::protocolName() const
{
    const Protocol *p = d->protocolInUse.load();
    return p ? QString::fromLatin1(p->name) : QString();
}
