/*
 * Runs the program's life. start() refuses a second copy, routes signals, sets the bar font,
 * builds the PAD bar and then the clipboard text bar, wires their mouse and menu signals to the
 * placement rules and commands, loads the PAD list and settings, and shows the PAD bar. Every way
 * out (the Exit item, the bar's close request, aboutToQuit, a session's commit request, or
 * SIGTERM, SIGINT or SIGHUP passed through a socket pair) leads to closeProgram, which saves the
 * settings once and ends the event loop. The BarHost methods let the placement read and move the
 * real windows, answering empty values while a bar does not exist.
 */
#include "bars/quilletapp.h"

#include "bars/commands.h"
#include "bars/frmclipboardtext.h"
#include "bars/frmlocalpads.h"
#include "platform/desktop.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSocketNotifier>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString SecondInstanceText =
    QStringLiteral("Cannot have two instances of Quillet by KQ running simultaneously.");
const QString SecondInstanceTitle = QStringLiteral("Quillet by KQ");

// The same set is given the handler by installSignalHandlers and given back to the default action
// by the owner's destructor.
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal handler only writes a byte to this socket pair; the event loop reads the
// other end and runs the closing path, where anything may be done.
int g_signalSockets[2] = {-1, -1};
// The object whose notifier reads the socket. Only it restores the default dispositions when
// destroyed, so a stale object cannot strip the live one's handlers.
QuilletApp *g_signalOwner = nullptr;

// Runs in signal context, so it only calls write, which is async-signal-safe, and restores errno
// for the code it interrupted. The socket is non-blocking, so a full buffer drops the byte instead
// of hanging. Bytes already queued still wake the notifier.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalSockets[0], &byte, 1);
    errno = saved;
}

void setSignalDisposition(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // System calls cut short by one of these signals resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : HandledSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

QuilletApp::QuilletApp(Desktop &desktop, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_localPads(desktop), m_placement(*this)
{}

QuilletApp::~QuilletApp()
{
    if (g_signalOwner == this) {
        setSignalDisposition(SIG_DFL);
        g_signalOwner = nullptr;
    }
    // The clipboard text bar's timers stop before the windows they update go.
    m_clipBar.reset();
    m_padBar.reset();
}

void QuilletApp::installBarFont()
{
    QFont font = QApplication::font();
    // 10 px at 96 DPI, given in points so that it grows with the twips on a denser screen.
    font.setPointSizeF(7.5);
    // Given with a class name, the font applies only to widgets that inherit BarWindow, so other
    // windows such as message boxes keep the platform font.
    QApplication::setFont(font, "BarWindow");
}

QString QuilletApp::settingsPath() const
{
    return Settings::filePath(m_desktop.programFolder());
}

bool QuilletApp::start()
{
    // 1. One copy at a time; a second one ends before it touches anything.
    if (m_desktop.previousInstance()) {
        m_desktop.messageBox(SecondInstanceText, Desktop::MbOk, SecondInstanceTitle);
        return false;
    }
    installSignalHandlers();
    // The program ends by the closing path only, never because a message box was the last
    // window to close.
    if (qApp)
        QGuiApplication::setQuitOnLastWindowClosed(false);
    // The cast fails when the application object is not a QGuiApplication, and then neither the
    // quit nor the session path is wired. aboutToQuit fires again after endProgram's own quit();
    // m_closing turns that second entry into a no-op.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QCoreApplication::aboutToQuit, this, &QuilletApp::closeProgram);
#if QT_CONFIG(sessionmanager)
        connect(gui, &QGuiApplication::commitDataRequest, this, &QuilletApp::onCommitDataRequest);
#endif
    }
    installBarFont();

    // 2. The PAD bar, topmost as it is made.
    m_padBar = std::make_unique<FrmLocalPADs>(m_desktop, m_pad, m_localPads);
    connectPadBar();

    // 3. The star cursor of the labels comes from the clipboard text bar's icon; reading
    // it makes that bar (topmost, not shown).
    m_clipBar = std::make_unique<FrmClipboardText>(m_desktop);
    connectClipboardBar();
    // Needs m_clipBar already made, which is why step 3 comes before this line. The icon is read
    // at 32×32 for the cursor.
    m_padBar->setPressedCursor(QCursor(m_clipBar->windowIcon().pixmap(32, 32)));

    // 4. The PAD list.
    m_padBar->LoadLocalPadList();

    // 5. Places, the clipboard text bar's visibility and the docking.
    Settings::RestoreSettings(m_placement, settingsPath());

    // 6.
    showPadBar();
    return true;
}

void QuilletApp::connectPadBar()
{
    FrmLocalPADs *bar = m_padBar.get();
    connect(bar, &BarWindow::barMouseDown, this, &QuilletApp::padMouseDown);
    connect(bar, &BarWindow::barMouseMove, this,
            [this](int buttons, double x, double y) { m_placement.padMouseMove(buttons, x, y); });
    connect(bar, &BarWindow::barMouseUp, this, [this] { m_placement.padMouseUp(); });
    connect(bar, &BarWindow::barDoubleClick, this, [this] { m_placement.padDoubleClick(); });
    connect(bar, &FrmLocalPADs::closeRequested, this, &QuilletApp::closeProgram);

    connect(bar->mnuClipboardState(), &QAction::triggered, this,
            [this] { m_placement.toggleClipboardState(); });
    connect(bar->mnuDefaultStartupPosition(), &QAction::triggered, this,
            [this] { m_placement.defaultStartupPosition(); });
    connect(bar->mnuDocked(), &QAction::triggered, this, [this] { m_placement.toggleDock(); });
    connect(bar->mnuOpenLocalPADs(), &QAction::triggered, this,
            [this] { Commands::openLocalPadsFolder(m_desktop); });
    connect(bar->mnuHelp(), &QAction::triggered, this, [this] { Commands::help(m_desktop); });
    connect(bar->mnuAbout(), &QAction::triggered, this, [this] { Commands::about(m_desktop); });
    connect(bar->mnuVisitWebsite(), &QAction::triggered, this,
            [this] { Commands::visitWebsite(m_desktop); });
    connect(bar->mnuEmailAuthor(), &QAction::triggered, this,
            [this] { Commands::emailAuthor(m_desktop); });
    connect(bar->mnuExit(), &QAction::triggered, this, &QuilletApp::closeProgram);
}

void QuilletApp::connectClipboardBar()
{
    FrmClipboardText *bar = m_clipBar.get();
    connect(bar, &BarWindow::barMouseDown, this,
            [this](int button, double x, double y) { m_placement.clipMouseDown(button, x, y); });
    connect(bar, &BarWindow::barMouseMove, this,
            [this](int buttons, double x, double y) { m_placement.clipMouseMove(buttons, x, y); });
    connect(bar, &BarWindow::barMouseUp, this, [this] { m_placement.clipMouseUp(); });
    connect(bar, &BarWindow::barDoubleClick, this, [this] { m_placement.clipDoubleClick(); });
}

void QuilletApp::padMouseDown(int button, double x, double y)
{
    // The placement answers true only for a press that should open the context menu. The menu then
    // appears at the pointer's screen position.
    if (!m_placement.padMouseDown(button, x, y))
        return;
    const QPoint at = QCursor::pos();
    execContextMenu(m_padBar->mnuContextMenu(), at);
}

void QuilletApp::execContextMenu(QMenu *menu, const QPoint &at)
{
    menu->exec(at);
}

void QuilletApp::closeProgram()
{
    // Several paths may arrive in turn: quit() raises aboutToQuit, and a signal may come in while
    // closing. Only the first call does the work.
    if (m_closing)
        return;
    m_closing = true;
    // Settings first: nothing after this point may stop them being written.
    if (m_padBar && m_clipBar)
        Settings::SaveSettings(m_placement, settingsPath());
    if (m_clipBar)
        m_clipBar->hide();
    if (m_padBar)
        m_padBar->hide();
    endProgram();
}

void QuilletApp::endProgram()
{
    QCoreApplication::quit();
}

void QuilletApp::installSignalHandlers()
{
    // The socket pair is made once per process and reused by later installs. If it cannot be made,
    // no disposition is changed and these signals keep their default action.
    if (g_signalSockets[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalSockets) !=
            0) {
            g_signalSockets[0] = g_signalSockets[1] = -1;
            return;
        }
    }
    // A second install replaces the notifier instead of adding another reader of the same socket.
    delete m_signalNotifier;
    m_signalNotifier = new QSocketNotifier(g_signalSockets[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuilletApp::onSignalNotifier);
    g_signalOwner = this;
    setSignalDisposition(onSignal);
}

void QuilletApp::onSignalNotifier()
{
    char buffer[64];
    // Drains every queued byte, so a burst of signals leads to one close. The read end is
    // non-blocking, so the loop ends with -1 when the socket is empty instead of waiting.
    while (::read(g_signalSockets[1], buffer, sizeof buffer) > 0) {
    }
    closeProgram();
}

void QuilletApp::onCommitDataRequest(QSessionManager &manager)
{
    Q_UNUSED(manager);
    // The session ends: the same closing path as any other.
    closeProgram();
}

TwipsRect QuilletApp::padBar() const
{
    // An empty rectangle while the bar does not exist, as before start() or after the destructor
    // resets it.
    return m_padBar ? m_padBar->twipsRect() : TwipsRect{};
}

TwipsRect QuilletApp::clipboardBar() const
{
    return m_clipBar ? m_clipBar->twipsRect() : TwipsRect{};
}

void QuilletApp::movePadBar(double left, double top)
{
    if (m_padBar)
        m_padBar->moveTwips(left, top);
}

void QuilletApp::moveClipboardBar(double left, double top)
{
    if (m_clipBar)
        m_clipBar->moveTwips(left, top);
}

void QuilletApp::showPadBar()
{
    if (m_padBar)
        m_padBar->show();
}

bool QuilletApp::clipboardBarVisible() const
{
    return m_clipBar && m_clipBar->isVisible();
}

void QuilletApp::setClipboardBarVisible(bool visible)
{
    if (m_clipBar)
        m_clipBar->setVisible(visible);
}

QString QuilletApp::clipboardStateCaption() const
{
    // The menu item's caption is the state itself: the placement reads and writes it through these
    // two methods.
    return m_padBar ? m_padBar->mnuClipboardState()->text() : QString();
}

void QuilletApp::setClipboardStateCaption(const QString &caption)
{
    if (m_padBar)
        m_padBar->mnuClipboardState()->setText(caption);
}

QString QuilletApp::dockedCaption() const
{
    return m_padBar ? m_padBar->mnuDocked()->text() : QString();
}

void QuilletApp::setDockedCaption(const QString &caption)
{
    if (m_padBar)
        m_padBar->mnuDocked()->setText(caption);
}

bool QuilletApp::dockedEnabled() const
{
    return m_padBar && m_padBar->mnuDocked()->isEnabled();
}

void QuilletApp::setDockedEnabled(bool enabled)
{
    if (m_padBar)
        m_padBar->mnuDocked()->setEnabled(enabled);
}

QSizeF QuilletApp::screenSize() const
{
    return m_desktop.screenSizeTwips();
}

QList<QRectF> QuilletApp::screens() const
{
    return m_desktop.screensTwips();
}
