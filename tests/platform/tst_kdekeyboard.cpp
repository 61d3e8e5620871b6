// SPDX-License-Identifier: MIT
// The KDE keyboard's own logic, without KDE: the key events it makes of keystrokes, the
// windows it makes of KWin's reports, and its dealings with a desktop portal that this test
// plays on a bus of its own (a private dbus-daemon with no services to start), so that a
// portal that refuses, or is not there, can be had.
#include "platform/kde/kdekeyboard.h"
#include "platform/kde/keysymevents.h"
#include "platform/kde/kwinfocus.h"
#include "platform/kde/portalsession.h"
#include "platform/xkb/xkbkeymap.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// Needed so QList<KeysymEvent> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<KeysymEvent>)

namespace {

// The fake portal owns this name on the private bus, and serves every path under PortalPath,
// including the request and session objects built below it.
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A pressed keysym, for building expected event lists.
KeysymEvent down(quint32 keysym)
{
    return {keysym, true};
}

// A released keysym.
KeysymEvent up(quint32 keysym)
{
    return {keysym, false};
}

// What one sendKeystrokes() of keys types: every modifier let go, then the keys.
QList<KeysymEvent> typed(const QList<QKeyCombination> &keys)
{
    // For example, typed({Qt::Key_A}) is modifierReleases() followed by down('a'), up('a').
    return modifierReleases() + keysymEvents(keys);
}

// A session bus of the test's own: a dbus-daemon whose configuration names no folder of
// services, so that no portal can be started on it.
class PrivateBus
{
public:
    // Writes a configuration, starts dbus-daemon on it and reads back the address it prints.
    // Returns false if any step fails, which makes init() fail.
    bool start()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // The policy lets any connection own any name and send anywhere. No folder of services is
        // named, so a call to a missing name fails rather than starting something.
        file.write("<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:tmpdir=/tmp</listen>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n");
        file.close();
        // --nofork keeps the daemon as this QProcess, so the destructor can kill it.
        // --print-address=1 writes the address to its stdout.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return false;
        QByteArray line;
        QDeadlineTimer deadline(10000);
        // The address may arrive in pieces, so output is gathered until a newline appears or ten
        // seconds pass.
        while (!line.contains('\n') && !deadline.hasExpired()) {
            m_daemon.waitForReadyRead(100);
            line += m_daemon.readAllStandardOutput();
        }
        m_address = QString::fromUtf8(line.trimmed());
        return !m_address.isEmpty();
    }
    // cleanup() disconnects both connections before this kills the daemon.
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    // Qt keeps a named connection until disconnectFromBus(), and connecting again under a used
    // name returns the old one. That is why init() numbers each test's names with m_connections.
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// The desktop portal's RemoteDesktop interface as the test wants it to answer: each
// request's Response with the code set for its method (0 by default), the session's
// Close, and every call recorded.
// KWin's scripting as the focus script needs it: loadScript answers a script id, run
// answers nothing.
class FakeKWin : public QDBusVirtualObject
{
public:
    // Introspection is not needed here, so nothing is described.
    QString introspect(const QString &) const override { return {}; }
    // loadScript answers 7 as the script id, and run answers empty. Any other member returns
    // false, which leaves the message unhandled.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QStringLiteral("loadScript"))
            return connection.send(message.createReply(QVariant(7)));
        if (message.member() == QStringLiteral("run"))
            return connection.send(message.createReply());
        return false;
    }
};

// Registered with SubPath, so one object answers calls on PortalPath and every request and session
// path below it.
class FakePortal : public QDBusVirtualObject
{
public:
    // Unset methods answer 0, success. refused() sets 1 (cancelled) or 2 (refused).
    QHash<QString, uint> answers; // method -> Response code
    // A bit set. 1 is the keyboard type that typesOnceStarted sees SelectDevices ask for, and
    // refused() gives 2 to start without it.
    uint devices = 1;             // Start's devices
    // When not empty, Start's results carry it as restore_token.
    QString restoreTokenToGive;
    // Every message received, in arrival order, before it is dispatched.
    QList<QDBusMessage> calls;

    QList<QDBusMessage> callsOf(const QString &method) const
    {
        QList<QDBusMessage> found;
        for (const QDBusMessage &call : calls) {
            if (call.member() == method)
                found.append(call);
        }
        return found;
    }
    // The keys typed so far, from the NotifyKeyboardKeysym calls.
    QList<KeysymEvent> keys() const
    {
        // Argument 0 is the session handle. Argument 2 is the keysym, and argument 3 is its state,
        // where 1 means pressed.
        QList<KeysymEvent> events;
        for (const QDBusMessage &call : callsOf(QStringLiteral("NotifyKeyboardKeysym"))) {
            events.append(
                {quint32(call.arguments().at(2).toInt()), call.arguments().at(3).toUInt() == 1});
        }
        return events;
    }
    // NotifyKeyboardKeysym calls whose replies are still held back by the timer.
    int unanswered = 0;
    bool overtaking = false; // a key came while the one before it was unanswered
    QString sessionPath;     // the last session made
    // Sessions that accept keys. Close does not remove a session here; only closeSession() does.
    QSet<QString> sessions;

    // Emits Session.Closed on the last session, as when the user revokes it, and forgets that
    // session, so later keys on it get AccessDenied.
    void closeSession(const QDBusConnection &bus)
    {
        bus.send(QDBusMessage::createSignal(sessionPath,
                                            QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Closed"))
                 << QVariantMap());
        // Keys sent to it from now on fail.
        sessions.remove(sessionPath);
        sessionPath.clear();
    }

    QString introspect(const QString &path) const override
    {
        Q_UNUSED(path);
        return {};
    }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        calls.append(message);
        const QString method = message.member();
        if (method == QStringLiteral("NotifyKeyboardKeysym")) {
            // Keys on a session that was never made, or was closed, get an error reply instead of
            // success.
            const bool known =
                sessions.contains(message.arguments().value(0).value<QDBusObjectPath>().path());
            // Answered a little later, as a portal that passes the key on first: a key sent
            // before the last one was answered could overtake it in the real portal.
            if (unanswered > 0)
                overtaking = true;
            ++unanswered;
            const QDBusMessage reply =
                known ? message.createReply()
                      : message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("no such session"));
            // The reply comes 2 ms later, from the event loop. The connection and the reply are
            // captured by value, so they do not depend on this call's frame.
            QTimer::singleShot(2, this, [this, connection, reply] {
                --unanswered;
                connection.send(reply);
            });
            // The message counts as handled even though its reply is still to come.
            return true;
        }
        if (method == QStringLiteral("Close")) {
            connection.send(message.createReply());
            return true;
        }
        // Any other method is left unhandled.
        if (method != QStringLiteral("CreateSession") &&
            method != QStringLiteral("SelectDevices") && method != QStringLiteral("Start"))
            return false;
        // The options map is each of these methods' last argument.
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        // The sender's unique name, without its leading ':' and with dots turned to '_'. For
        // example, ":1.42" with handle_token "t1" gives PortalPath + "/request/1_42/t1".
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString request =
            QStringLiteral("%1/request/%2/%3")
                .arg(PortalPath, sender, options.value(QStringLiteral("handle_token")).toString());
        // The request path goes back first, and its Response follows right after on the same
        // connection. The keyboard must therefore already listen on the path it derives the same
        // way.
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        // The code set for this method in answers, or 0 if none was set.
        uint code = answers.value(method, 0);
        QVariantMap results;
        if (method == QStringLiteral("CreateSession")) {
            const QString previous = sessionPath;
            sessionPath =
                QStringLiteral("%1/session/%2/%3")
                    .arg(PortalPath, sender,
                         options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), sessionPath);
            // As the real portal, which cannot make a session whose object exists.
            if (sessions.contains(sessionPath)) {
                sessionPath = previous;
                results.clear();
                code = 2;
            }
            sessions.insert(sessionPath);
        } else if (method == QStringLiteral("Start")) {
            results.insert(QStringLiteral("devices"), devices);
            if (!restoreTokenToGive.isEmpty())
                results.insert(QStringLiteral("restore_token"), restoreTokenToGive);
        }
        // Response carries the code and the results map, such as session_handle or devices and
        // restore_token.
        connection.send(QDBusMessage::createSignal(request,
                                                   QStringLiteral("org.freedesktop.portal.Request"),
                                                   QStringLiteral("Response"))
                        << code << results);
        return true;
    }
};

} // namespace

// Every test gets a new private bus, with the portal and the keyboard on two connections of their
// own, so every call passes through the daemon.
class TestKdeKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysymEvents_data();
    void keysymEvents();
    void focusReports_data();
    void focusReports();
    void focusReportsOnlyFromKWin();

    void typesOnceStarted();
    void asksOnlyWhenTold();
    void twoKeyboardsOnOneConnection();
    void keepsTheRestoreToken();
    void refused_data();
    void refused();
    void noPortal();
    void sessionClosed();

private:
    // Waits until every call the keyboard made so far has reached the portal: calls on one
    // connection arrive in order, so a ping sent after them arrives after them.
    void roundTrip();

    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakePortal> m_portal;
    // The portal's connection. Starts as an unconnected placeholder until init() connects it.
    QDBusConnection m_portalBus{QString()};
    // The connection the keyboards and KWinFocus use.
    QDBusConnection m_clientBus{QString()};
    // Numbers connection names: each test needs names not used before.
    int m_connections = 0;
};

void TestKdeKeyboard::initTestCase()
{
    // The refusals are reported on this category, which is silent by default.
    QLoggingCategory::setFilterRules(QStringLiteral("quillet.platform=true"));
}

// Each test gets a new daemon, so portal state, names and sessions never carry over.
void TestKdeKeyboard::init()
{
    const QString tag = QString::fromLatin1(QTest::currentTestFunction());
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY(m_bus->start());
    ++m_connections;
    m_portalBus = m_bus->connect(QStringLiteral("portal%1").arg(m_connections));
    m_clientBus = m_bus->connect(QStringLiteral("client%1").arg(m_connections));
    QVERIFY(m_portalBus.isConnected());
    QVERIFY(m_clientBus.isConnected());
    // noPortal leaves PortalService unowned, and the daemon cannot start anything, so the
    // keyboard's first call fails.
    if (tag == QStringLiteral("noPortal"))
        return;
    m_portal = std::make_unique<FakePortal>();
    QVERIFY(
        m_portalBus.registerVirtualObject(PortalPath, m_portal.get(), QDBusConnection::SubPath));
    // The object is registered before the name is taken, so the portal answers as soon as it can
    // be found.
    QVERIFY(m_portalBus.registerService(PortalService));
}

void TestKdeKeyboard::cleanup()
{
    // Checked once every test is over. It fails if the keyboard ever sent a key before the
    // previous key was answered.
    if (m_portal)
        QVERIFY2(!m_portal->overtaking, "a key was sent before the one before it was answered");
    if (m_portalBus.isConnected())
        m_portalBus.unregisterObject(PortalPath);
    // Both connections go before m_bus.reset() kills the daemon. The object is unregistered before
    // m_portal, which it points to, is destroyed.
    QDBusConnection::disconnectFromBus(m_portalBus.name());
    QDBusConnection::disconnectFromBus(m_clientBus.name());
    m_portalBus = QDBusConnection(QString());
    m_clientBus = QDBusConnection(QString());
    m_portal.reset();
    m_bus.reset();
}

// Another program on the session bus may call the focus object too: only the connection
// that answered loadScript, KWin's, is believed.
void TestKdeKeyboard::focusReportsOnlyFromKWin()
{
    // Two more connections: one acts as KWin, the other as an unrelated program.
    QDBusConnection kwinBus = m_bus->connect(QStringLiteral("kwin%1").arg(m_connections));
    QDBusConnection otherBus = m_bus->connect(QStringLiteral("other%1").arg(m_connections));
    FakeKWin kwin;
    // SubPath lets one FakeKWin answer on any object path below "/".
    QVERIFY(kwinBus.registerVirtualObject(QStringLiteral("/"), &kwin, QDBusConnection::SubPath));
    QVERIFY(kwinBus.registerService(QStringLiteral("org.kde.KWin")));
    KWinFocus focus(m_clientBus);
    QSignalSpy changed(&focus, &KWinFocus::focusChanged);
    focus.start();
    // Calls the focus object on the client connection's unique name, but sends the call from the
    // given connection, so the sender differs between the two.
    const auto report = [this, &focus](const QDBusConnection &from, const QString &appId) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            m_clientBus.baseService(), focus.objectPath(),
            QStringLiteral("org.example.quillet.KWinFocus"), QStringLiteral("windowActivated"));
        // The same order as in focusReports_data: name, class, internal id, an empty X id and pid
        // "1".
        call.setArguments({appId, appId, QStringLiteral("{1}"), QString(), QStringLiteral("1")});
        // The object answers on this thread: no waiting for its reply here.
        from.send(call);
    };
    // Once KWin has answered loadScript (the script runs after it): KWin's report counts.
    QTRY_VERIFY((report(kwinBus, QStringLiteral("firefox")),
                 focus.focusedWindow().className == QStringLiteral("firefox")));
    // Another program's does not: of the two reports, KWin's alone is taken.
    for (const QString &next : {QStringLiteral("konsole"), QStringLiteral("foot")}) {
        // KWin's mark: every report of KWin's sent before it has come (one connection's
        // messages keep their order).
        report(kwinBus, u"mark-"_s + next);
        // The mark gives a fixed point: from here, changed counts only later reports.
        QTRY_COMPARE(focus.focusedWindow().className, u"mark-"_s + next);
        const qsizetype before = changed.size();
        // The unrelated report is sent first, so it would be applied before KWin's if it were
        // believed.
        report(otherBus, QStringLiteral("xterm"));
        report(kwinBus, next);
        QTRY_COMPARE(focus.focusedWindow().className, next);
        // Lets any message still queued be handled before counting. Exactly one change since the
        // mark means the unrelated report caused none.
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), before + 1);
        QCOMPARE(focus.focusedWindow().className, next);
    }
    QDBusConnection::disconnectFromBus(kwinBus.name());
    QDBusConnection::disconnectFromBus(otherBus.name());
}

void TestKdeKeyboard::roundTrip()
{
    // A blocking Ping to the bus daemon over the client connection. Its reply comes only after the
    // daemon has handled everything sent before it.
    QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QCOMPARE(m_clientBus.call(ping).type(), QDBusMessage::ReplyMessage);
    // Lets the portal's connection, in this same thread, handle what has reached it.
    QCoreApplication::processEvents();
}

void TestKdeKeyboard::keysymEvents_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QList<KeysymEvent>>("events");
    // Letters map to their lowercase ASCII value as the keysym.
    const quint32 v = 'v', a = 'a', tab = 0xff09;
    QTest::newRow("a letter, as its small letter")
        << QList<QKeyCombination>{Qt::Key_A} << QList<KeysymEvent>{down(a), up(a)};
    QTest::newRow("Ctrl+V: the modifier around the key")
        << QList<QKeyCombination>{Qt::CTRL | Qt::Key_V}
        << QList<KeysymEvent>{down(Keysym::Control_L), down(v), up(v), up(Keysym::Control_L)};
    // Modifiers go down in a fixed order (Control, Shift, Alt, Super) whatever their order in the
    // combination, and come up in the reverse order.
    QTest::newRow("every modifier, let go in reverse")
        << QList<QKeyCombination>{Qt::META | Qt::ALT | Qt::SHIFT | Qt::CTRL | Qt::Key_Tab}
        << QList<KeysymEvent>{down(Keysym::Control_L),
                              down(Keysym::Shift_L),
                              down(Keysym::Alt_L),
                              down(Keysym::Super_L),
                              down(tab),
                              up(tab),
                              up(Keysym::Super_L),
                              up(Keysym::Alt_L),
                              up(Keysym::Shift_L),
                              up(Keysym::Control_L)};
    QTest::newRow("keystrokes in turn, each let go")
        << QList<QKeyCombination>{Qt::CTRL | Qt::Key_A, Qt::Key_Tab}
        << QList<KeysymEvent>{down(Keysym::Control_L), down(a),   up(a),
                              up(Keysym::Control_L),   down(tab), up(tab)};
    // Qt::Key_LaunchMail has no keysym, so Ctrl+LaunchMail yields nothing at all, not even
    // Control.
    QTest::newRow("a key without a keysym goes with its modifiers")
        << QList<QKeyCombination>{Qt::Key_A, Qt::CTRL | Qt::Key_LaunchMail, Qt::Key_Tab}
        << QList<KeysymEvent>{down(a), up(a), down(tab), up(tab)};
    QTest::newRow("nothing") << QList<QKeyCombination>{} << QList<KeysymEvent>{};
}

void TestKdeKeyboard::keysymEvents()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QList<KeysymEvent>, events);
    // The leading :: picks the free function, not this test slot of the same name.
    QCOMPARE(::keysymEvents(keys), events);
}

void TestKdeKeyboard::focusReports_data()
{
    QTest::addColumn<QStringList>("report"); // name, class, internal id, X id, pid
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("instanceName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<quint32>("id");
    const QString uuid = QStringLiteral("{80287445-a57d-454f-a49a-4b4876f0c06f}");
    const QString own = QString::number(QCoreApplication::applicationPid());
    // With an X id of "undefined", the window's id comes from KWinFocus::idOf() applied to the
    // internal id.
    QTest::newRow("a Wayland window: its app id twice")
        << QStringList{QStringLiteral("firefox-bin"), QStringLiteral("firefox"), uuid,
                       QStringLiteral("undefined"), QStringLiteral("4242")}
        << int(FocusedWindow::Kind::Other) << QStringLiteral("firefox") << QStringLiteral("firefox")
        << KWinFocus::idOf(uuid);
    // A numeric X id is used as the id itself.
    QTest::newRow("an X11 window: its class and X id")
        << QStringList{QStringLiteral("xterm"), QStringLiteral("xterm"), uuid,
                       QStringLiteral("4194310"), QStringLiteral("4242")}
        << int(FocusedWindow::Kind::Other) << QStringLiteral("xterm") << QStringLiteral("xterm")
        << quint32(4194310);
    // A pid equal to this process's marks the window as Kind::Own.
    QTest::newRow("one of ours") << QStringList{QStringLiteral("quillet"),
                                                QStringLiteral("quillet"), uuid,
                                                QStringLiteral("4194311"), own}
                                 << int(FocusedWindow::Kind::Own) << QStringLiteral("quillet")
                                 << QStringLiteral("quillet") << quint32(4194311);
    // All-empty fields mean no focused window, with id 0.
    QTest::newRow("no window") << QStringList{QString(), QString(), QString(), QString(), QString()}
                               << int(FocusedWindow::Kind::None) << QString() << QString()
                               << quint32(0);
}

void TestKdeKeyboard::focusReports()
{
    QFETCH(QStringList, report);
    QFETCH(int, kind);
    QFETCH(QString, instanceName);
    QFETCH(QString, className);
    QFETCH(quint32, id);
    // No bus is used: windowActivated() is called directly on an unconnected KWinFocus.
    KWinFocus focus{QDBusConnection(QString())};
    QSignalSpy changed(&focus, &KWinFocus::focusChanged);
    focus.windowActivated(report[0], report[1], report[2], report[3], report[4]);
    QCOMPARE(changed.size(), 1);
    const FocusedWindow window = focus.focusedWindow();
    QCOMPARE(int(window.kind), kind);
    QCOMPARE(window.instanceName, instanceName);
    QCOMPARE(window.className, className);
    QCOMPARE(window.id, id);
    // A real window never gets id 0, so 0 can only mean no window.
    if (kind != int(FocusedWindow::Kind::None))
        QVERIFY(window.id != 0);
    // Another window's id is another id.
    QVERIFY(KWinFocus::idOf(QStringLiteral("{80287445-a57d-454f-a49a-4b4876f0c070}")) !=
            KWinFocus::idOf(QStringLiteral("{80287445-a57d-454f-a49a-4b4876f0c06f}")));
}

void TestKdeKeyboard::typesOnceStarted()
{
    KdeKeyboard keyboard(m_clientBus);
    // Keys given before the session started wait for it, and go in their order.
    keyboard.sendKeystrokes({Qt::CTRL | Qt::Key_V});
    keyboard.sendKeystrokes({Qt::Key_Tab});
    const QList<KeysymEvent> expected = typed({Qt::CTRL | Qt::Key_V}) + typed({Qt::Key_Tab});
    // Keys show up only once the whole CreateSession, SelectDevices and Start sequence has
    // finished.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys(), expected, 10000);
    // One session, of the keyboard alone, kept until revoked.
    QCOMPARE(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 1);
    const QList<QDBusMessage> select = m_portal->callsOf(QStringLiteral("SelectDevices"));
    QCOMPARE(select.size(), 1);
    const QVariantMap options = qdbus_cast<QVariantMap>(select[0].arguments().at(1));
    // 1 asks for the keyboard alone. The persist_mode 2 is what the comment above calls kept until
    // revoked.
    QCOMPARE(options.value(QStringLiteral("types")).toUInt(), 1u);
    QCOMPARE(options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    // No token was set, so none is offered.
    QVERIFY(!options.contains(QStringLiteral("restore_token")));
    for (const QDBusMessage &call : m_portal->callsOf(QStringLiteral("NotifyKeyboardKeysym"))) {
        QCOMPARE(call.arguments().at(0).value<QDBusObjectPath>().path(), m_portal->sessionPath);
    }
    // Once it runs, keys go at once.
    keyboard.sendKeystrokes({Qt::Key_A});
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys().size(), expected.size() + typed({Qt::Key_A}).size(),
                              10000);
    QCOMPARE(m_portal->keys().mid(expected.size()), typed({Qt::Key_A}));
    QCOMPARE(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 1);
    QVERIFY(keyboard.canSendKeys());
}

void TestKdeKeyboard::asksOnlyWhenTold()
{
    {
        // Making the keyboard asks the portal nothing, and canSendKeys() stays true before any
        // refusal.
        KdeKeyboard keyboard(m_clientBus);
        QVERIFY(keyboard.canSendKeys());
        QCOMPARE(keyboard.focusedWindow().kind, FocusedWindow::Kind::None);
        // Ensures that any call the keyboard had made would have reached the portal before zero
        // calls are counted.
        roundTrip();
        QCOMPARE(m_portal->calls.size(), 0);
        keyboard.prepare();
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->callsOf(QStringLiteral("Start")).size(), 1, 10000);
        // Asked for once: a second prepare() while it runs asks nothing.
        keyboard.prepare();
        roundTrip();
        QCOMPARE(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 1);
    }
    // The session is closed with the keyboard.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->callsOf(QStringLiteral("Close")).size(), 1, 10000);
    QCOMPARE(m_portal->callsOf(QStringLiteral("Close"))[0].path(), m_portal->sessionPath);
}

void TestKdeKeyboard::twoKeyboardsOnOneConnection()
{
    KdeKeyboard first(m_clientBus);
    first.prepare();
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->callsOf(QStringLiteral("Start")).size(), 1, 10000);
    const QString firstSession = m_portal->sessionPath;
    // A second session of the same connection has requests and a session of its own.
    KdeKeyboard second(m_clientBus);
    second.sendKeystrokes({Qt::Key_B});
    // The second keyboard's keys go through a session it makes itself, since the first keyboard
    // only prepared one.
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys(), typed({Qt::Key_B}), 10000);
    QVERIFY(first.canSendKeys());
    QVERIFY(second.canSendKeys());
    // Two sessions exist, so the two keyboards used different session_handle_tokens; a repeated
    // token would have failed with code 2.
    QCOMPARE(m_portal->sessions.size(), 2);
    const QList<QDBusMessage> keys = m_portal->callsOf(QStringLiteral("NotifyKeyboardKeysym"));
    QVERIFY(!keys.isEmpty());
    for (const QDBusMessage &call : keys)
        QVERIFY(call.arguments().at(0).value<QDBusObjectPath>().path() != firstSession);
}

void TestKdeKeyboard::keepsTheRestoreToken()
{
    m_portal->restoreTokenToGive = QStringLiteral("token-1");
    KdeKeyboard keyboard(m_clientBus);
    // Set before prepare(), so SelectDevices offers token-0. Start then hands back token-1, which
    // the keyboard stores and announces.
    keyboard.setRestoreToken(QStringLiteral("token-0"));
    QSignalSpy tokens(&keyboard, &KdeKeyboard::restoreTokenChanged);
    keyboard.prepare();
    QTRY_COMPARE_WITH_TIMEOUT(tokens.size(), 1, 10000);
    QCOMPARE(tokens[0][0].toString(), QStringLiteral("token-1"));
    QCOMPARE(keyboard.restoreToken(), QStringLiteral("token-1"));
    const QList<QDBusMessage> select = m_portal->callsOf(QStringLiteral("SelectDevices"));
    QCOMPARE(qdbus_cast<QVariantMap>(select[0].arguments().at(1))
                 .value(QStringLiteral("restore_token"))
                 .toString(),
             QStringLiteral("token-0"));
}

void TestKdeKeyboard::refused_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<uint>("answer");
    QTest::addColumn<uint>("devices");
    // Only when CreateSession itself fails is there no session to Close.
    QTest::addColumn<bool>("closes"); // a session was made, and must go
    QTest::newRow("no session") << QStringLiteral("CreateSession") << 2u << 1u << false;
    QTest::newRow("devices cancelled") << QStringLiteral("SelectDevices") << 1u << 1u << true;
    QTest::newRow("the user said no") << QStringLiteral("Start") << 2u << 1u << true;
    // Start succeeds, but devices 2 lacks the keyboard bit.
    QTest::newRow("started without a keyboard") << QStringLiteral("Start") << 0u << 2u << true;
}

void TestKdeKeyboard::refused()
{
    QFETCH(QString, method);
    QFETCH(uint, answer);
    QFETCH(uint, devices);
    QFETCH(bool, closes);
    m_portal->answers.insert(method, answer);
    m_portal->devices = devices;
    KdeKeyboard keyboard(m_clientBus);
    // ignoreMessage() must come before the warnings it expects.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^No keyboard through the desktop portal")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Keystrokes dropped")));
    keyboard.sendKeystrokes({Qt::CTRL | Qt::Key_V});
    QTRY_VERIFY_WITH_TIMEOUT(!keyboard.canSendKeys(), 10000);
    if (closes)
        QTRY_COMPARE_WITH_TIMEOUT(m_portal->callsOf(QStringLiteral("Close")).size(), 1, 10000);
    // Later keys are dropped too, with a word, and nothing was typed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Keystrokes dropped")));
    keyboard.sendKeystrokes({Qt::Key_Tab});
    // Gives any wrongly sent key time to reach the portal before nothing is asserted.
    roundTrip();
    QCOMPARE(m_portal->keys(), QList<KeysymEvent>());
    // prepare() asks again, and a portal that now agrees gives a keyboard.
    m_portal->answers.clear();
    m_portal->devices = 1;
    // CreateSession is called again. The earlier session stays in the portal's sessions set even
    // after Close, so the retry succeeds only with a new session_handle_token.
    keyboard.prepare();
    QTRY_VERIFY_WITH_TIMEOUT(keyboard.canSendKeys(), 10000);
    keyboard.sendKeystrokes({Qt::Key_A});
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys(), typed({Qt::Key_A}), 10000);
    QCOMPARE(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 2);
}

void TestKdeKeyboard::noPortal()
{
    // No portal owns the name in this test, so the very first step, CreateSession, fails, and the
    // warning names it.
    KdeKeyboard keyboard(m_clientBus);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^No keyboard through the desktop portal: CreateSession")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Keystrokes dropped")));
    keyboard.sendKeystrokes({Qt::Key_A});
    QTRY_VERIFY_WITH_TIMEOUT(!keyboard.canSendKeys(), 10000);
}

void TestKdeKeyboard::sessionClosed()
{
    KdeKeyboard keyboard(m_clientBus);
    keyboard.sendKeystrokes({Qt::Key_A});
    const qsizetype first = typed({Qt::Key_A}).size();
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys().size(), first, 10000);
    // Sent from the portal's connection, as the real portal would send it.
    m_portal->closeSession(m_portalBus);
    // The keyboard's PortalSession is one of its QObject children.
    auto *session = keyboard.findChild<PortalSession *>();
    QVERIFY(session);
    QTRY_COMPARE_WITH_TIMEOUT(session->state(), PortalSession::State::Idle, 10000);
    // The next keys ask for a new session, and go through it.
    keyboard.sendKeystrokes({Qt::Key_B});
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->callsOf(QStringLiteral("CreateSession")).size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_portal->keys().size(), first + typed({Qt::Key_B}).size(), 10000);
    QCOMPARE(m_portal->keys().mid(first), typed({Qt::Key_B}));
    // Keys after the new session are all sent on it, the current sessionPath.
    for (const QDBusMessage &call :
         m_portal->callsOf(QStringLiteral("NotifyKeyboardKeysym")).mid(first))
        QCOMPARE(call.arguments().at(0).value<QDBusObjectPath>().path(), m_portal->sessionPath);
}

// A QCoreApplication is enough: nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestKdeKeyboard)
#include "tst_kdekeyboard.moc"
