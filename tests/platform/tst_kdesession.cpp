// SPDX-License-Identifier: MIT
// The KDE keyboard in a real Plasma Wayland session (KWin with XWayland, the desktop portal
// and KDE's backend of it; see on_kwin.sh): keystrokes through the portal into a Qt form
// that runs as a Wayland program, the focused window from KWin, global keys from
// kglobalaccel while the Wayland form has the focus. The keys of a global key are pressed
// through the portal as well: KWin takes them through its own input, as a user's.
#include "platform/kde/kdekeyboard.h"
#include "platform/kde/portalsession.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

constexpr int Deadline = 20000;

// A Qt form of line edits, as a Wayland program, that reports its texts to a file.
class WaylandForm
{
public:
    explicit WaylandForm(const QString &stateFile) : m_stateFile(stateFile)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(qEnvironmentVariable("E2E_QTFORM"),
                        {stateFile, QStringLiteral("2"), QStringLiteral("--clipboard")});
    }
    ~WaylandForm()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(Deadline); }
    // The form's state: "focus=N", then "N=TEXT" per line edit.
    QStringList state() const
    {
        QFile file(m_stateFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    QString field(int index) const { return value(QString::number(index)); }
    // What the form would paste.
    QString clipboard() const { return value(QStringLiteral("clipboard")); }

private:
    QString value(const QString &name) const
    {
        const QString prefix = name + u'=';
        for (const QString &line : state()) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        }
        return QStringLiteral("<none>");
    }

    QString m_stateFile;
    QProcess m_process;
};

QStringList actionId(const QString &component, const QString &action)
{
    return {component, action, component, action};
}

QDBusMessage kglobalaccel(const QString &method, const QList<QVariant> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), method);
    call.setArguments(arguments);
    return call;
}

} // namespace

class TestKdeSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typesIntoWaylandForm_data();
    void typesIntoWaylandForm();
    void userHoldsShift();
    void pasteIntoNextField();
    void focusFollowsWindows();
    void globalKey_data();
    void globalKey();
    void takenKey();
    // Last: once a second session has come and gone, KDE's portal backend (5.27) drops the
    // keys of the first while a third is open, which userHoldsShift() opens.
    void firstKeyOfNewSession();

private:
    std::unique_ptr<WaylandForm> startForm(const QString &name);

    QTemporaryDir m_dir;
    std::unique_ptr<KdeKeyboard> m_keyboard;
    std::unique_ptr<WaylandForm> m_form;
};

void TestKdeSession::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run through on_kwin.sh");
    QVERIFY(!qEnvironmentVariableIsEmpty("E2E_QTFORM"));
    m_keyboard = std::make_unique<KdeKeyboard>(QDBusConnection::sessionBus());
}

std::unique_ptr<WaylandForm> TestKdeSession::startForm(const QString &name)
{
    auto form = std::make_unique<WaylandForm>(m_dir.filePath(name));
    if (!form->started())
        return nullptr;
    return form;
}

void TestKdeSession::init()
{
    const quint32 before = m_keyboard->focusedWindow().id;
    m_form = startForm(QStringLiteral("form"));
    QVERIFY(m_form);
    // The form has the focus, and KWin has said so.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->state().contains(QStringLiteral("focus=0")), Deadline);
    QTRY_VERIFY_WITH_TIMEOUT(m_keyboard->focusedWindow().className == QStringLiteral("qtform") &&
                                 m_keyboard->focusedWindow().id != before,
                             Deadline);
    // KWin says a window is active a moment before its keys go to it: keys sent at once may
    // be lost. A key typed again until the form shows it says that the form takes keys now.
    QDeadlineTimer ready(Deadline);
    while (m_form->field(0).isEmpty() && !ready.hasExpired()) {
        m_keyboard->sendKeystrokes({Qt::Key_Q});
        if (QTest::qWaitFor([this] { return !m_form->field(0).isEmpty(); }, 1000))
            break;
    }
    m_keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_A, Qt::Key_Backspace});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QString(), Deadline);
}

void TestKdeSession::cleanup()
{
    m_form.reset();
    m_keyboard->ungrabKeys();
}

void TestKdeSession::typesIntoWaylandForm_data()
{
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("letters") << QList<QKeyCombination>{Qt::Key_A, Qt::Key_B, Qt::Key_C}
                             << QStringLiteral("abc") << QString();
    QTest::newRow("a capital") << QList<QKeyCombination>{Qt::SHIFT | Qt::Key_A, Qt::Key_B}
                               << QStringLiteral("Ab") << QString();
    QTest::newRow("Tab to the next field")
        << QList<QKeyCombination>{Qt::Key_A, Qt::Key_Tab, Qt::Key_B} << QStringLiteral("a")
        << QStringLiteral("b");
}

void TestKdeSession::typesIntoWaylandForm()
{
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(QString, first);
    QFETCH(QString, second);
    m_keyboard->sendKeystrokes(keys);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), first, Deadline);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(1), second, Deadline);
    QVERIFY(m_keyboard->canSendKeys());
}

void TestKdeSession::firstKeyOfNewSession()
{
    {
        // Keys given at once go as soon as the session has started: the first would be
        // lost if the new virtual keyboard were not ready by then.
        KdeKeyboard keyboard(QDBusConnection::sessionBus());
        keyboard.sendKeystrokes({Qt::Key_A, Qt::Key_B});
        QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("ab"), Deadline);
    }
    // Its session closed, the other keyboard's still types.
    m_keyboard->sendKeystrokes({Qt::Key_C});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("abc"), Deadline);
}

void TestKdeSession::userHoldsShift()
{
    // The user's keyboard, played by a session of its own: Shift held, and an A typed with
    // it, which says that the compositor has the Shift.
    constexpr quint32 ShiftL = 0xffe1, LetterA = 'a';
    PortalSession user(QDBusConnection::sessionBus());
    user.send({{ShiftL, true}, {LetterA, true}, {LetterA, false}});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("A"), Deadline);
    // Typed while Shift is still down: exactly the keystroke sent, a small b.
    m_keyboard->sendKeystrokes({Qt::Key_B});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("Ab"), Deadline);
    // The user's Shift, let go later, changes nothing.
    user.send({{ShiftL, false}});
    m_keyboard->sendKeystrokes({Qt::Key_C});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("Abc"), Deadline);
}

void TestKdeSession::pasteIntoNextField()
{
    // Copied in the form first: the copy comes back to it through KWin a little later.
    m_keyboard->sendKeystrokes({Qt::Key_A, Qt::Key_B, Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_C});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->clipboard(), QStringLiteral("ab"), Deadline);
    // Ctrl+V and the Tab before it reach the Wayland window, and no Ctrl stays down after
    // it: the x is typed, where Ctrl+X would cut.
    m_keyboard->sendKeystrokes({Qt::Key_Tab, Qt::CTRL | Qt::Key_V, Qt::Key_X});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(1), QStringLiteral("abx"), Deadline);
    QCOMPARE(m_form->field(0), QStringLiteral("ab"));
}

void TestKdeSession::focusFollowsWindows()
{
    const FocusedWindow form = m_keyboard->focusedWindow();
    QCOMPARE(form.kind, FocusedWindow::Kind::Other);
    QCOMPARE(form.instanceName, QStringLiteral("qtform"));
    QVERIFY(form.id != 0);
    {
        // Another window of the same program is another window.
        std::unique_ptr<WaylandForm> other = startForm(QStringLiteral("other"));
        QVERIFY(other);
        QTRY_VERIFY_WITH_TIMEOUT(other->state().contains(QStringLiteral("focus=0")), Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(m_keyboard->focusedWindow().id != form.id &&
                                     m_keyboard->focusedWindow().id != 0,
                                 Deadline);
        QCOMPARE(m_keyboard->focusedWindow().className, QStringLiteral("qtform"));
    }
    // The first form has it again, with its id.
    QTRY_COMPARE_WITH_TIMEOUT(m_keyboard->focusedWindow().id, form.id, Deadline);
    // A window of ours, on XWayland as Quillet's are.
    QWidget own;
    own.setWindowTitle(QStringLiteral("own"));
    own.resize(200, 100);
    own.show();
    own.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(m_keyboard->focusedWindow().kind, FocusedWindow::Kind::Own, Deadline);
    QVERIFY(m_keyboard->focusedWindow().id != form.id);
}

void TestKdeSession::globalKey_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("F9") << QKeyCombination(Qt::Key_F9);
    QTest::newRow("Ctrl+Shift+F11") << (Qt::CTRL | Qt::SHIFT | Qt::Key_F11);
    QTest::newRow("Ctrl+Alt+N") << (Qt::CTRL | Qt::ALT | Qt::Key_N);
}

void TestKdeSession::globalKey()
{
    QFETCH(QKeyCombination, key);
    QSignalSpy pressed(m_keyboard.get(), &Keyboard::keyPressed);
    QCOMPARE(m_keyboard->grabKey(key), KeyGrab::Grabbed);
    m_keyboard->sendKeystrokes({key, Qt::Key_Z});
    QTRY_COMPARE_WITH_TIMEOUT(pressed.size(), 1, Deadline);
    QCOMPARE(pressed[0][0].value<QKeyCombination>(), key);
    // The key went to Quillet, not to the form, which still has the focus.
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("z"), Deadline);
    QCOMPARE(m_keyboard->focusedWindow().className, QStringLiteral("qtform"));
    // Once per press.
    m_keyboard->sendKeystrokes({key, Qt::Key_Y});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("zy"), Deadline);
    QCOMPARE(pressed.size(), 2);
    // Given back, the key goes to the form again.
    m_keyboard->ungrabKeys();
    m_keyboard->sendKeystrokes({key, Qt::Key_X});
    QTRY_COMPARE_WITH_TIMEOUT(m_form->field(0), QStringLiteral("zyx"), Deadline);
    QCOMPARE(pressed.size(), 2);
}

void TestKdeSession::takenKey()
{
    const QKeyCombination key = Qt::CTRL | Qt::ALT | Qt::Key_F8;
    const QStringList other = actionId(QStringLiteral("othertool"), QStringLiteral("its-key"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.call(kglobalaccel(QStringLiteral("doRegister"), {other}));
    const QDBusReply<QList<int>> set =
        bus.call(kglobalaccel(QStringLiteral("setShortcut"),
                              {other, QVariant::fromValue(QList<int>{key.toCombined()}), 2u | 4u}));
    QVERIFY(set.isValid());
    QCOMPARE(set.value(), QList<int>{key.toCombined()});
    QCOMPARE(m_keyboard->grabKey(key), KeyGrab::Taken);
    // Once the other program gives it back, it is Quillet's.
    const QDBusReply<bool> gone = bus.call(kglobalaccel(
        QStringLiteral("unregister"), {QStringLiteral("othertool"), QStringLiteral("its-key")}));
    QVERIFY(gone.isValid() && gone.value());
    QCOMPARE(m_keyboard->grabKey(key), KeyGrab::Grabbed);
    // ...and Quillet's to give back: another program can have it then.
    m_keyboard->ungrabKeys();
    bus.call(kglobalaccel(QStringLiteral("doRegister"), {other}));
    const QDBusReply<QList<int>> again =
        bus.call(kglobalaccel(QStringLiteral("setShortcut"),
                              {other, QVariant::fromValue(QList<int>{key.toCombined()}), 2u | 4u}));
    QVERIFY(again.isValid());
    QCOMPARE(again.value(), QList<int>{key.toCombined()});
    bus.call(kglobalaccel(QStringLiteral("unregister"),
                          {QStringLiteral("othertool"), QStringLiteral("its-key")}));
}

QTEST_MAIN(TestKdeSession)
#include "tst_kdesession.moc"
