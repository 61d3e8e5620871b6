// SPDX-License-Identifier: MIT
// The virtual keyboard against a real compositor that the test starts itself
// (QUILLET_TEST_COMPOSITOR, through tests/platform/compositor.sh) and two Wayland forms that
// report their fields' texts and focus to a file: the GTK one (tests/e2e/gtkform.py) and the
// Qt one (tests/helpers/qtform.cpp). On sway every row runs; on a compositor without the
// protocols (Mutter) create() must refuse, and the rest is skipped.
#include "platform/wayland/wlrkeyboard.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>

using Keys = QList<QKeyCombination>;

namespace {

// Generous: the machine may be loaded, and a condition is met at once when all is well.
constexpr int Deadline = 20000;

QString env(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The keys that type text on a US keyboard: a capital is Shift and its letter, a symbol its
// own key (its level's Shift is the keyboard's business).
Keys keysOf(const QString &text)
{
    Keys keys;
    for (const QChar c : text) {
        if (c.isUpper())
            keys << (Qt::SHIFT | Qt::Key(c.unicode()));
        else
            keys << QKeyCombination(Qt::Key(c.toUpper().unicode()));
    }
    return keys;
}

} // namespace

// A form of the other program: its state file, as gtkform.py and qtform write it.
struct Form
{
    QString appId;
    QString stateFile;
    std::unique_ptr<QProcess> process;

    QHash<QString, QString> state() const
    {
        QFile file(stateFile);
        QHash<QString, QString> values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)),
                              QString::fromUtf8(line.mid(eq + 1)));
        }
        return values;
    }
    int focus() const
    {
        return state().value(QStringLiteral("focus"), QStringLiteral("-1")).toInt();
    }
    QString text(int field) const { return state().value(QString::number(field)); }
};

class TestWlrKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void refusedWithoutProtocols();
    void focusedToplevel();
    void typesExactly_data();
    void typesExactly();
    void pastes_data();
    void pastes();
    void tabMovesFocus();
    void firstKeyOfNewKeyboard();
    void brokenConnection();

private:
    bool onSway() const { return m_kind == QLatin1String("sway"); }
    bool startCompositor();
    bool stopCompositor();
    bool run(const QString &program, const QStringList &arguments, const QByteArray &input = {});
    bool swaymsg(const QString &command);
    bool startForm(Form &form, const QString &program, const QStringList &arguments,
                   const char *envName, const char *envValue);
    // Gives the form's window the focus, and waits until the keyboard and the form say so.
    bool activate(const Form &form);
    Form &form(const QString &name) { return name == QLatin1String("gtk") ? m_gtk : m_qt; }
    // Empties the focused field of form.
    bool clearField(const Form &form);

    QTemporaryDir m_dir;
    QString m_kind;
    Form m_gtk;
    Form m_qt;
    std::unique_ptr<WlrKeyboard> m_keyboard;
};

bool TestWlrKeyboard::run(const QString &program, const QStringList &arguments,
                          const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(Deadline))
        return false;
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                         Deadline)) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "did not end";
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.readAllStandardError();
        return false;
    }
    return true;
}

bool TestWlrKeyboard::startCompositor()
{
    QProcess process;
    process.start(env("QUILLET_COMPOSITOR_SH"),
                  {QStringLiteral("start"), m_kind, m_dir.filePath(QStringLiteral("compositor"))});
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        qWarning().noquote() << process.readAllStandardError();
        return false;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    if (onSway()) {
        // swaymsg finds sway by its socket.
        const QStringList sockets = QDir(env("XDG_RUNTIME_DIR"))
                                        .entryList({QStringLiteral("sway-ipc.*.sock")},
                                                   QDir::System | QDir::Hidden | QDir::Files);
        if (sockets.isEmpty())
            return false;
        qputenv("SWAYSOCK", QDir(env("XDG_RUNTIME_DIR")).filePath(sockets.first()).toLocal8Bit());
    }
    return true;
}

bool TestWlrKeyboard::stopCompositor()
{
    return run(env("QUILLET_COMPOSITOR_SH"),
               {QStringLiteral("stop"), m_dir.filePath(QStringLiteral("compositor"))});
}

bool TestWlrKeyboard::swaymsg(const QString &command)
{
    return run(QStringLiteral("swaymsg"), {command});
}

bool TestWlrKeyboard::startForm(Form &form, const QString &program, const QStringList &arguments,
                                const char *envName, const char *envValue)
{
    form.process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(envName), QString::fromLatin1(envValue));
    // A Wayland program only: the compositor's XWayland is not for it.
    environment.remove(QStringLiteral("DISPLAY"));
    form.process->setProcessEnvironment(environment);
    form.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    form.process->start(program, arguments);
    return form.process->waitForStarted(Deadline) &&
           QTest::qWaitFor([&] { return QFile::exists(form.stateFile); }, Deadline);
}

bool TestWlrKeyboard::activate(const Form &form)
{
    if (!swaymsg(QStringLiteral("[app_id=\"%1\"] focus").arg(form.appId)))
        return false;
    // The compositor says so at once; the program once it has taken the focus in, which
    // is when its fields say which of them has it.
    return QTest::qWaitFor(
        [&] {
            const FocusedWindow focused = m_keyboard->focusedWindow();
            return focused.kind == FocusedWindow::Kind::Other &&
                   focused.instanceName == form.appId && form.focus() >= 0;
        },
        Deadline);
}

bool TestWlrKeyboard::clearField(const Form &form)
{
    const int field = form.focus();
    m_keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_A, QKeyCombination(Qt::Key_Backspace)});
    return QTest::qWaitFor([&] { return form.text(field).isEmpty(); }, Deadline);
}

void TestWlrKeyboard::initTestCase()
{
    m_kind = env("QUILLET_TEST_COMPOSITOR");
    QVERIFY2(!m_kind.isEmpty() && !env("QUILLET_COMPOSITOR_SH").isEmpty() &&
                 !env("QUILLET_GTKFORM").isEmpty() && !env("QUILLET_QTFORM").isEmpty(),
             "run it through ctest: it needs QUILLET_TEST_COMPOSITOR, QUILLET_COMPOSITOR_SH, "
             "QUILLET_GTKFORM and QUILLET_QTFORM");
    QVERIFY(m_dir.isValid());
    // What create() found missing, and the broken connection, are logged on this category.
    QLoggingCategory::setFilterRules(QStringLiteral("quillet.platform=true"));
    // The compositor's folder is given to its user, who must be able to reach it.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ExeOwner | QFile::ExeOther |
                                                    QFile::ReadOther));
    QVERIFY(startCompositor());
    if (!onSway())
        return;
    m_gtk.appId = QStringLiteral("gtkform.py");
    m_gtk.stateFile = m_dir.filePath(QStringLiteral("gtk.state"));
    QVERIFY(startForm(m_gtk, QStringLiteral("/usr/bin/python3"),
                      {env("QUILLET_GTKFORM"), m_gtk.stateFile, QStringLiteral("3")}, "GDK_BACKEND",
                      "wayland"));
    m_qt.appId = QStringLiteral("qtform");
    m_qt.stateFile = m_dir.filePath(QStringLiteral("qt.state"));
    QVERIFY(startForm(m_qt, env("QUILLET_QTFORM"), {m_qt.stateFile, QStringLiteral("3")},
                      "QT_QPA_PLATFORM", "wayland"));
    m_keyboard = WlrKeyboard::create();
    QVERIFY2(m_keyboard, "sway offers no virtual keyboard or toplevel list");
    QVERIFY(m_keyboard->canSendKeys());
    QCOMPARE(m_keyboard->grabKey(Qt::CTRL | Qt::Key_F12), KeyGrab::Unsupported);
}

void TestWlrKeyboard::cleanupTestCase()
{
    m_keyboard.reset();
    for (Form *f : {&m_gtk, &m_qt}) {
        if (f->process) {
            f->process->kill();
            f->process->waitForFinished();
        }
    }
    if (!m_kind.isEmpty())
        stopCompositor();
}

void TestWlrKeyboard::init()
{
    if (!onSway() && std::strcmp(QTest::currentTestFunction(), "refusedWithoutProtocols") != 0)
        QSKIP("the compositor has no virtual keyboard");
}

void TestWlrKeyboard::refusedWithoutProtocols()
{
    if (onSway()) {
        // A compositor that never answers: create() gives up in its time.
        const QString path = m_dir.filePath(QStringLiteral("silent"));
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        QVERIFY(size_t(encoded.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        const QByteArray saved = qgetenv("WAYLAND_DISPLAY");
        qputenv("WAYLAND_DISPLAY", encoded);
        QTest::ignoreMessage(QtWarningMsg, "Wayland keyboard: the compositor did not answer");
        const auto silent = WlrKeyboard::create(nullptr, std::chrono::milliseconds(300));
        qputenv("WAYLAND_DISPLAY", saved);
        ::close(listener);
        QVERIFY(!silent);
        return;
    }
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral(
                             "the compositor offers no.*zwp_virtual_keyboard_manager_v1")));
    QVERIFY(!WlrKeyboard::create());
}

void TestWlrKeyboard::focusedToplevel()
{
    QVERIFY(activate(m_gtk));
    const FocusedWindow gtk = m_keyboard->focusedWindow();
    QCOMPARE(gtk.className, m_gtk.appId);
    QVERIFY(gtk.id != 0);
    QVERIFY(activate(m_qt));
    const FocusedWindow qt = m_keyboard->focusedWindow();
    QCOMPARE(qt.instanceName, m_qt.appId);
    QCOMPARE(qt.className, m_qt.appId);
    QVERIFY(qt.id != 0);
    QVERIFY(qt.id != gtk.id);
    QVERIFY(!(qt.id & 0x80000000u));
    // Back to the first: its own id again.
    QVERIFY(activate(m_gtk));
    QCOMPARE(m_keyboard->focusedWindow().id, gtk.id);
    // An empty workspace: no window has the focus.
    QVERIFY(swaymsg(QStringLiteral("workspace 9")));
    QVERIFY(QTest::qWaitFor(
        [&] { return m_keyboard->focusedWindow().kind == FocusedWindow::Kind::None; }, Deadline));
    QCOMPARE(m_keyboard->focusedWindow().id, 0u);
    QVERIFY(swaymsg(QStringLiteral("workspace 1")));
}

void TestWlrKeyboard::typesExactly_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("text");

    for (const QString &name : {QStringLiteral("gtk"), QStringLiteral("qt")}) {
        const QByteArray form = name.toLatin1();
        QTest::addRow("%s capitals", form.constData()) << name << QStringLiteral("Alpha Tool ZX");
        QTest::addRow("%s shifted symbols", form.constData())
            << name << QStringLiteral("A&B (1.0)! \"x\" <y> {z} ~_+:?|@#$%^*");
        QTest::addRow("%s plain symbols", form.constData())
            << name << QStringLiteral("http://example.com/a-b_c.d?e=f;g,h'i`[j]\\k");
    }
}

void TestWlrKeyboard::typesExactly()
{
    QFETCH(QString, form);
    QFETCH(QString, text);
    const Form &f = this->form(form);
    QVERIFY(activate(f));
    QVERIFY(clearField(f));
    const int field = f.focus();
    m_keyboard->sendKeystrokes(keysOf(text));
    // The qtform and gtkform write backslashes doubled.
    const QString expected = QString(text).replace(u'\\', QStringLiteral("\\\\"));
    QTRY_COMPARE_WITH_TIMEOUT(f.text(field), expected, Deadline);
}

void TestWlrKeyboard::pastes_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("gtk") << QStringLiteral("gtk");
    QTest::newRow("qt") << QStringLiteral("qt");
}

void TestWlrKeyboard::pastes()
{
    QFETCH(QString, form);
    const Form &f = this->form(form);
    QVERIFY(activate(f));
    QVERIFY(clearField(f));
    const int field = f.focus();
    QVERIFY(run(QStringLiteral("wl-copy"), {}, QByteArrayLiteral("Pasted Text")));
    m_keyboard->sendKeystrokes(keysOf(QStringLiteral("old ")));
    QTRY_COMPARE_WITH_TIMEOUT(f.text(field), QStringLiteral("old "), Deadline);
    m_keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_V});
    QTRY_COMPARE_WITH_TIMEOUT(f.text(field), QStringLiteral("old Pasted Text"), Deadline);
    // Ctrl+A then Ctrl+V replaces the field's text.
    m_keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_V});
    QTRY_COMPARE_WITH_TIMEOUT(f.text(field), QStringLiteral("Pasted Text"), Deadline);
    // No modifier stays down: a plain letter after the paste is a letter, not Ctrl+X.
    m_keyboard->sendKeystrokes({QKeyCombination(Qt::Key_X)});
    QTRY_COMPARE_WITH_TIMEOUT(f.text(field), QStringLiteral("Pasted Textx"), Deadline);
}

void TestWlrKeyboard::tabMovesFocus()
{
    for (const Form *f : {&m_gtk, &m_qt}) {
        QVERIFY(activate(*f));
        const int before = f->focus();
        QVERIFY(before >= 0 && before < 2);
        m_keyboard->sendKeystrokes({QKeyCombination(Qt::Key_Tab)});
        QTRY_COMPARE_WITH_TIMEOUT(f->focus(), before + 1, Deadline);
        // Shift+Tab, and a plain Tab after it moves forward again: Shift is let go.
        m_keyboard->sendKeystrokes({Qt::SHIFT | Qt::Key_Tab});
        QTRY_COMPARE_WITH_TIMEOUT(f->focus(), before, Deadline);
        m_keyboard->sendKeystrokes({QKeyCombination(Qt::Key_Tab)});
        QTRY_COMPARE_WITH_TIMEOUT(f->focus(), before + 1, Deadline);
        m_keyboard->sendKeystrokes({Qt::SHIFT | Qt::Key_Tab});
        QTRY_COMPARE_WITH_TIMEOUT(f->focus(), before, Deadline);
    }
}

void TestWlrKeyboard::firstKeyOfNewKeyboard()
{
    QVERIFY(activate(m_gtk));
    QVERIFY(clearField(m_gtk));
    const int field = m_gtk.focus();
    // Keyboards of their own, each typing a plain key at once: the very first key of each
    // must arrive (a new virtual keyboard's first key was seen lost elsewhere).
    QString typed;
    for (const char letter : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}) {
        const auto fresh = WlrKeyboard::create();
        QVERIFY(fresh);
        fresh->sendKeystrokes({QKeyCombination(Qt::Key(Qt::Key_A + (letter - 'a')))});
        typed += QLatin1Char(letter);
        QTRY_COMPARE_WITH_TIMEOUT(m_gtk.text(field), typed, Deadline);
    }
}

void TestWlrKeyboard::brokenConnection()
{
    QVERIFY(activate(m_gtk));
    QVERIFY(m_keyboard->focusedWindow().kind == FocusedWindow::Kind::Other);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("the compositor connection broke")));
    // Killed, so that it closes none of its windows first: the focus is known to be gone
    // from the broken connection alone.
    QFile pidFile(m_dir.filePath(QStringLiteral("compositor/compositor.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t compositor = pid_t(pidFile.readAll().trimmed().toLong());
    QVERIFY(compositor > 0);
    QVERIFY(::kill(compositor, SIGKILL) == 0);
    QVERIFY(QTest::qWaitFor(
        [&] { return m_keyboard->focusedWindow().kind == FocusedWindow::Kind::None; }, Deadline));
    QVERIFY(!m_keyboard->canSendKeys());
    // Typed into nothing, without a second log line.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Wayland keyboard")));
    m_keyboard->sendKeystrokes({Qt::CTRL | Qt::Key_V});
    QCOMPARE(m_keyboard->focusedWindow().id, 0u);
}

QTEST_GUILESS_MAIN(TestWlrKeyboard)
#include "tst_wlrkeyboard.moc"
