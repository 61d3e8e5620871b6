// SPDX-License-Identifier: MIT
#include "app/quilletapp.h"

#include "bars/frmclipboardtext.h"
#include "bars/fillmenu.h"
#include "bars/frmlocalpads.h"
#include "host/browsersetup.h"
#include "host/hostfields.h"
#include "platform/files.h"
#include "rules/commands.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/filewatcher.h"
#include "platform/keyboard.h"
#include "platform/unix/signalpipe.h"
#include "settings/settings.h"

#include <QAction>
#include <QInputDialog>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QThread>

#include <atomic>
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

namespace {

// The application whose unsaved changes a lost X server would take with it, and the
// message handler that was in place before it began to watch the messages, which may come
// from any thread.
std::atomic<QuilletApp *> g_running = nullptr;
QtMessageHandler g_previousHandler = nullptr;

} // namespace

QuilletApp::QuilletApp(Desktop &desktop, Clipboard &clipboard, FileWatcher &watcher,
                       SignalPipe *termination, QObject *parent, Keyboard *keyboard)
    : QObject(parent), m_desktop(desktop), m_localPads(desktop), m_placement(*this),
      m_saver(
          m_saveTimer, m_saveRunner,
          // The six rows first; the description language and the fill settings, in
          // sections of their own, after them.
          [this] {
              return Settings::rows(m_placement) +
                     Settings::descriptionRows(m_pad.wantedLanguage()) +
                     m_filler->settings().rows();
          },
          [this](const SettingsSaver::Rows &rows) {
              return Settings::writeRows(rows, settingsPath());
          }),
      m_fieldsServer([this] { return fieldsAnswer(); })
{
    SignalPipe *signalPipe = termination ? termination : new SignalPipe(this);
    connect(signalPipe, &SignalPipe::terminationRequested, this, &QuilletApp::closeProgram);
    if (!g_running) {
        g_previousHandler = qInstallMessageHandler(&QuilletApp::watchMessages);
        g_running = this;
    }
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

    if (!keyboard) {
        m_noKeyboard = std::make_unique<NoKeyboard>();
        keyboard = m_noKeyboard.get();
    }
    m_filler = std::make_unique<FormFiller>(
        *keyboard, clipboard, desktop, m_pad,
        [this](const QString &suggestion) { return askOrderName(suggestion); });
    connectFiller();
}

QuilletApp::~QuilletApp()
{
    if (g_running == this) {
        qInstallMessageHandler(g_previousHandler);
        g_running = nullptr;
    }
    // The clipboard text bar's timers stop before the windows they update go.
    m_clipBar.reset();
    m_padBar.reset();
}

QString QuilletApp::settingsPath() const
{
    return Settings::filePath(m_desktop.fileLocations().settingsFolder);
}

void QuilletApp::start()
{
    // The language chosen in an earlier run serves every file that has it.
    m_pad.setLanguage(Settings::ReadDescriptionLanguage(settingsPath()));
    m_padBar->LoadLocalPadList();
    // The folder report may have been open when the program was asked to close.
    if (m_closing)
        return;
    // Places, the clipboard text bar's visibility and the docking.
    Settings::RestoreSettings(m_placement, settingsPath());
    FillSettings fill = FillSettings::read(settingsPath());
    const QByteArray lastFile = fill.lastPadFile;
    m_filler->begin(std::move(fill));
    m_padBar->reopenPad(lastFile);
    // The browser extension's host asks from here on; without the socket it answers from
    // the settings, as when Quillet is not running.
    m_fieldsServer.listen(FieldsSocket::path(m_desktop.fileLocations().settingsFolder));
    // A desktop's own key binding runs `quillet --action ...` where no key can be grabbed.
    connect(&m_actionServer, &ActionServer::actionAsked, this, [this](FillAction action) {
        switch (action) {
        case FillAction::Next:
            m_filler->nextField();
            break;
        case FillAction::Back:
            m_filler->backField();
            break;
        case FillAction::Restart:
            m_filler->restartOrder();
            break;
        }
    });
    m_actionServer.listen(ActionSocket::path(m_desktop.fileLocations().settingsFolder));
    m_padBar->fillMenu()->showSettings();
    showPadBar();
    m_saver.begin();
    m_filler->grabStoredKeys();
}

std::function<void()> QuilletApp::runThenNoteChange(void (BarPlacement::*rule)())
{
    return [this, rule] {
        (m_placement.*rule)();
        m_saver.stateChanged();
    };
}

void QuilletApp::connectPadBar()
{
    FrmLocalPADs *bar = m_padBar.get();
    connect(bar, &BarWindow::barMouseDown, this, &QuilletApp::padMouseDown);
    connect(bar, &BarWindow::barMouseMove, this,
            [this](int buttons, double x, double y) { m_placement.padMouseMove(buttons, x, y); });
    connect(bar, &BarWindow::barMouseUp, this, [this] {
        m_placement.padMouseUp();
        noteDragging();
    });
    connect(bar, &BarWindow::barDoubleClick, this,
            runThenNoteChange(&BarPlacement::padDoubleClick));
    connect(bar, &FrmLocalPADs::closeRequested, this, &QuilletApp::closeProgram);
    connect(bar, &FrmLocalPADs::descriptionLanguageChosen, this,
            [this] { m_saver.stateChanged(); });

    connect(bar->mnuClipboardState(), &QAction::triggered, this,
            runThenNoteChange(&BarPlacement::toggleClipboardState));
    connect(bar->mnuDefaultStartupPosition(), &QAction::triggered, this,
            runThenNoteChange(&BarPlacement::defaultStartupPosition));
    connect(bar->mnuDocked(), &QAction::triggered, this,
            runThenNoteChange(&BarPlacement::toggleDock));
    connect(bar->mnuOpenLocalPADs(), &QAction::triggered, this,
            [this] { Commands::openLocalPadsFolder(m_desktop); });
    connect(bar->mnuSetUpBrowsers(), &QAction::triggered, this, &QuilletApp::setUpBrowsers);
    connect(bar->mnuHelp(), &QAction::triggered, this, [this] { Commands::help(m_desktop); });
    connect(bar->mnuAbout(), &QAction::triggered, this, [this] { Commands::about(m_desktop); });
    connect(bar->mnuVisitWebsite(), &QAction::triggered, this,
            [this] { Commands::visitWebsite(m_desktop); });
    connect(bar->mnuEmailAuthor(), &QAction::triggered, this,
            [this] { Commands::emailAuthor(m_desktop); });
    connect(bar->mnuExit(), &QAction::triggered, this, &QuilletApp::closeProgram);
}

void QuilletApp::connectFiller()
{
    FrmLocalPADs *bar = m_padBar.get();
    FormFiller *filler = m_filler.get();
    // The file loaded when Quillet closes is the one remembered: a load alone starts no
    // save, the next save (at the latest the closing) takes it along.
    connect(bar, &FrmLocalPADs::padLoaded, this, [this](const QString &path) {
        m_filler->settings().lastPadFile = QFile::encodeName(QFileInfo(path).fileName());
        m_loadedName = Files::shownName(m_filler->settings().lastPadFile);
        m_filler->padLoaded(path);
    });
    bar->setFormRule([filler](bool shift) { return filler->clickForm(shift); });
    connect(bar, &FrmLocalPADs::fieldGrabbed, filler, &FormFiller::fieldCopied);
    connect(bar, &FrmLocalPADs::nameClicked, filler, &FormFiller::nameClicked);
    bar->fillMenu()->attach(*filler);
    connect(filler, &FormFiller::settingsChanged, this, [this] { m_saver.stateChanged(); });
}

std::optional<QString> QuilletApp::askOrderName(const QString &suggestion)
{
    QString name = suggestion;
    for (;;) {
        bool ok = false;
        name =
            QInputDialog::getText(nullptr, QStringLiteral("Save Fill Order"),
                                  QStringLiteral("Name of this fill order (the site's name, say):"),
                                  QLineEdit::Normal, name, &ok);
        if (ok)
            return name;
        // Escape is pressed on its own easily: the recorded steps go only when the user says so.
        const QMessageBox::StandardButton answer =
            QMessageBox::question(nullptr, QStringLiteral("Save Fill Order"),
                                  QStringLiteral("Throw away the recorded steps?"),
                                  QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Discard)
            return std::nullopt;
    }
}

void QuilletApp::connectClipboardBar()
{
    FrmClipboardText *bar = m_clipBar.get();
    connect(bar, &BarWindow::barMouseDown, this, [this](int button, double x, double y) {
        m_placement.clipMouseDown(button, x, y);
        noteDragging();
    });
    connect(bar, &BarWindow::barMouseMove, this,
            [this](int buttons, double x, double y) { m_placement.clipMouseMove(buttons, x, y); });
    connect(bar, &BarWindow::barMouseUp, this, [this] {
        m_placement.clipMouseUp();
        noteDragging();
    });
    connect(bar, &BarWindow::barDoubleClick, this,
            runThenNoteChange(&BarPlacement::clipDoubleClick));
}

// The moves of a drag are not saved one by one: the saver waits for the drag's end.
void QuilletApp::noteDragging()
{
    m_saver.setDragging(m_placement.padDrag.Dragging || m_placement.clipDrag.Dragging);
}

void QuilletApp::padMouseDown(int button, double x, double y)
{
    const bool menu = m_placement.padMouseDown(button, x, y);
    noteDragging();
    if (!menu)
        return;
    const QPoint at = QCursor::pos();
    execContextMenu(m_padBar->mnuContextMenu(), at);
}

QByteArray QuilletApp::fieldsAnswer() const
{
    const QJsonObject answer =
        m_loadedName.isEmpty() ? HostFields::noFileReply() : HostFields::reply(m_pad, m_loadedName);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void QuilletApp::setUpBrowsers()
{
    const FileLocations::Inputs inputs = FileLocations::systemInputs();
    QStringList written;
    QString error;
    const QString title = QStringLiteral("Set Up Browsers");
    if (!BrowserSetup::writeUserManifests(FileLocations::programPath(),
                                          FileLocations::configBase(inputs),
                                          QFile::decodeName(inputs.home), &written, &error)) {
        m_desktop.messageBox(QStringLiteral("Quillet could not set up the browsers: ") + error +
                                 u'.',
                             MessageStyle::Critical, title);
        return;
    }
    // The extension as a package installs it beside the program's prefix, else the
    // repository's own folder that this build came from.
    QString extension =
        m_desktop.fileLocations().programFolder + QStringLiteral("/../share/webext/quillet");
    if (m_desktop.fileKind(extension) != FileKind::Folder)
        extension = QStringLiteral(QUILLET_EXTENSION_SOURCE);
    m_desktop.messageBox(BrowserSetup::setUpMessage(written, QDir::cleanPath(extension)),
                         MessageStyle::Plain, title);
}

void QuilletApp::execContextMenu(QMenu *menu, const QPoint &at)
{
    menu->exec(at);
}

void QuilletApp::closeProgram()
{
    if (!m_closing) {
        m_closing = true;
        // Settings first: nothing after this point may stop them being written. Before
        // they were read (the folder report still open) the saver writes nothing.
        m_saver.saveAtClosing();
        m_clipBar->hide();
        m_padBar->hide();
    }
    endProgram();
}

void QuilletApp::endProgram()
{
    // quit() does nothing until the main event loop runs, so a request made while a
    // start-up message box was open would be lost; exit() ends the box's loop as well.
    QCoreApplication::exit(0);
}

void QuilletApp::watchMessages(QtMsgType type, const QMessageLogContext &context,
                               const QString &message)
{
    // When the X server goes away (a logout without a session manager, a crashed X, a
    // closed remote session), Qt's X11 platform logs this warning and ends the process
    // with exit() at once: no event, signal or aboutToQuit follows, so this is the last
    // moment to keep what the session changed since the last save. It comes on the thread
    // of the event loop, with every window still there.
    QuilletApp *app = g_running;
    if (type == QtWarningMsg && app &&
        message.startsWith(QLatin1String("The X11 connection broke")) &&
        QThread::currentThread() == app->thread())
        app->m_saver.saveAtExit();
    g_previousHandler(type, context, message);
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
