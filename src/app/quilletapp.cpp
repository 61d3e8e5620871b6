#include "app/quilletapp.h"

#include "bars/frmclipboardtext.h"
#include "bars/frmlocalpads.h"
#include "rules/commands.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/filewatcher.h"
#include "platform/unix/signalpipe.h"
#include "settings/settings.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

bool isFirstInstance(Desktop &desktop)
{
    if (!desktop.previousInstance())
        return true;
    desktop.messageBox(QStringLiteral("Cannot have two instances of ") + AppInfo::Title +
                           QStringLiteral(" running simultaneously."),
                       MessageStyle::Plain, AppInfo::Title);
    return false;
}

QuilletApp::QuilletApp(Desktop &desktop, Clipboard &clipboard, FileWatcher &watcher,
                       QObject *parent)
    : QObject(parent), m_desktop(desktop), m_localPads(desktop), m_placement(*this)
{
    m_signalPipe = new SignalPipe(this);
    connect(m_signalPipe, &SignalPipe::terminationRequested, this, &QuilletApp::closeProgram);
    // The program ends by the closing path only, never because a message box was the last
    // window to close.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QCoreApplication::aboutToQuit, this, &QuilletApp::closeProgram);
#if QT_CONFIG(sessionmanager)
        connect(gui, &QGuiApplication::commitDataRequest, this, &QuilletApp::onCommitDataRequest);
#endif
    }
    BarWindow::installBarFont();

    // The PAD bar, topmost as it is made.
    m_padBar = std::make_unique<FrmLocalPADs>(clipboard, m_pad, m_localPads);
    connectPadBar();
    // The loaded file is watched, and a change on disk reads it anew.
    connect(m_padBar.get(), &FrmLocalPADs::padLoaded, &watcher, &FileWatcher::watchFile);
    connect(&watcher, &FileWatcher::fileChanged, m_padBar.get(), &FrmLocalPADs::reloadPad);

    // The star cursor of the labels comes from the clipboard text bar's icon; reading it
    // makes that bar (topmost, not shown).
    m_clipBar = std::make_unique<FrmClipboardText>(clipboard);
    connectClipboardBar();
    m_padBar->setPressedCursor(QCursor(m_clipBar->windowIcon().pixmap(32, 32)));
}

QuilletApp::~QuilletApp()
{
    // The clipboard text bar's timers stop before the windows they update go.
    m_clipBar.reset();
    m_padBar.reset();
}

QString QuilletApp::settingsPath() const
{
    return Settings::filePath(m_desktop.programFolder());
}

void QuilletApp::start()
{
    m_padBar->LoadLocalPadList();
    // Places, the clipboard text bar's visibility and the docking.
    Settings::RestoreSettings(m_placement, settingsPath());
    showPadBar();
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
    if (m_closing)
        return;
    m_closing = true;
    // Settings first: nothing after this point may stop them being written.
    Settings::SaveSettings(m_placement, settingsPath());
    m_clipBar->hide();
    m_padBar->hide();
    endProgram();
}

void QuilletApp::endProgram()
{
    QCoreApplication::quit();
}

void QuilletApp::onCommitDataRequest(QSessionManager &manager)
{
    Q_UNUSED(manager);
    // The session ends: the same closing path as any other.
    closeProgram();
}

TwipsRect QuilletApp::padBar() const
{
    return m_padBar->twipsRect();
}

TwipsRect QuilletApp::clipboardBar() const
{
    return m_clipBar->twipsRect();
}

void QuilletApp::movePadBar(double left, double top)
{
    m_padBar->moveTwips(left, top);
}

void QuilletApp::moveClipboardBar(double left, double top)
{
    m_clipBar->moveTwips(left, top);
}

void QuilletApp::showPadBar()
{
    m_padBar->show();
}

bool QuilletApp::clipboardBarVisible() const
{
    return m_clipBar->isVisible();
}

void QuilletApp::setClipboardBarVisible(bool visible)
{
    m_clipBar->setVisible(visible);
}

void QuilletApp::setClipboardStateCaption(const QString &caption)
{
    m_padBar->mnuClipboardState()->setText(caption);
}

void QuilletApp::setDockedCaption(const QString &caption)
{
    m_padBar->mnuDocked()->setText(caption);
}

bool QuilletApp::dockedEnabled() const
{
    return m_padBar->mnuDocked()->isEnabled();
}

void QuilletApp::setDockedEnabled(bool enabled)
{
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
