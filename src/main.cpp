// SPDX-License-Identifier: MIT
#include "app/quilletapp.h"
#include "app/startup.h"
#include "platform/appinfo.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtfilewatcher.h"
#include "platform/twips.h"
#include "platform/logging.h"
#include "platform/unix/signalpipe.h"
#include "platform/kde/kdekeyboard.h"
#include "platform/sessionkeyboard.h"
#include "platform/wayland/waylandclipboard.h"
#include "platform/wayland/wlrkeyboard.h"
#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11keyboard.h"

#ifdef QUILLET_BENCH_PROBE
#include "benchprobe.h"
#endif

#include <QApplication>
#include <QDBusConnection>
#include <QScreen>

int main(int argc, char *argv[])
{
    // Before Qt: --help and --version need no display, and a missing one is said plainly.
    if (const std::optional<int> exitCode = runCommandLine(argc, argv))
        return *exitCode;
    const std::optional<FileLocations> locations = prepareFileLocations();
    if (!locations)
        return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::Name);
    QApplication::setApplicationVersion(AppInfo::Version);
    QGuiApplication::setDesktopFileName(AppInfo::DesktopId);
    // The one place where the twips scale is taken from the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Twips::setLogicalDpi(screen->logicalDotsPerInch());

    // Termination signals are caught before anything can show: one that comes while the
    // second-copy message is open closes it, and that copy ends.
    SignalPipe termination;
    const QMetaObject::Connection secondCopyEnds = QObject::connect(
        &termination, &SignalPipe::terminationRequested, &app, [] { QCoreApplication::exit(0); });
    QtDesktop desktop(*locations);
    if (!isFirstInstance(desktop))
        return 0;
    QObject::disconnect(secondCopyEnds);

    // On a Wayland desktop whose compositor offers data-control, the clipboard is read and
    // written through it: XWayland's X11 clipboard, where the bars live, may tell of a
    // Wayland program's copy late or not at all (KWin, sway). Elsewhere (X11, or GNOME,
    // which has no data-control but keeps the X11 clipboard up to date) the X11 reader;
    // else the clipboard text bar polls through QClipboard. Each reads on a thread of its own.
    std::unique_ptr<Clipboard> clipboard;
    const bool isWayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
                           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
    if (isWayland) {
        if (auto wayland = WaylandClipboard::create()) {
            qCInfo(lcClipboard, "clipboard: Wayland data-control (%s)",
                   qPrintable(wayland->protocolName()));
            clipboard = std::move(wayland);
        }
    }
    if (!clipboard) {
        clipboard = X11Clipboard::create();
        if (clipboard)
            qCInfo(lcClipboard, "clipboard: the X11 reader");
    }
    if (!clipboard) {
        qCInfo(lcClipboard, "clipboard: QClipboard, polled");
        clipboard = std::make_unique<QtClipboard>();
    }
    QtFileWatcher watcher;
    // Keystrokes into other programs' forms and the global keys: XTEST and key grabs on X11.
    // On a Wayland desktop those reach X11 programs only; Wayland programs are reached
    // through the desktop's own means, where it has them: KDE's portal, focus script and
    // shortcut service, or a wlroots compositor's virtual keyboard and window list. GNOME
    // has neither a way to learn the focused Wayland window nor to grab a key, so there
    // Quillet types into X11 programs only, and a key binding of GNOME's runs `quillet
    // --action`.
    std::unique_ptr<Keyboard> x11Keyboard = X11Keyboard::create();
    std::unique_ptr<Keyboard> desktopKeyboard;
    std::unique_ptr<SessionKeyboard> sessionKeyboard;
    Keyboard *keyboard = x11Keyboard.get();
    if (isWayland) {
        const QByteArray desktopName = qgetenv("XDG_CURRENT_DESKTOP");
        if (desktopName.contains("KDE") && QDBusConnection::sessionBus().isConnected()) {
            auto kde = std::make_unique<KdeKeyboard>(QDBusConnection::sessionBus());
            // Follows the focus from now on (no question to the user: the portal is asked
            // only when something is to be typed).
            kde->focusedWindow();
            desktopKeyboard = std::move(kde);
            qCInfo(lcFill, "keyboard: KDE's portal, focus script and shortcuts for Wayland "
                           "windows, XTEST for X11 ones");
        } else if (auto wlr = WlrKeyboard::create()) {
            desktopKeyboard = std::move(wlr);
            qCInfo(lcFill, "keyboard: the compositor's virtual keyboard for Wayland windows, "
                           "XTEST for X11 ones; keys through `quillet --action`");
        } else {
            desktopKeyboard = std::make_unique<NoKeyboard>();
            qCInfo(lcFill, "keyboard: XTEST for X11 windows only; keys through "
                           "`quillet --action`");
        }
        if (x11Keyboard) {
            sessionKeyboard = std::make_unique<SessionKeyboard>(*x11Keyboard, *desktopKeyboard);
            keyboard = sessionKeyboard.get();
        } else {
            keyboard = desktopKeyboard.get();
        }
    }
    QuilletApp quillet(desktop, *clipboard, watcher, &termination, nullptr, keyboard);
#ifdef QUILLET_BENCH_PROBE
    BenchProbe probe(quillet);
#endif
    quillet.start();
    // Asked to close during the start-up, before any event loop could be ended.
    if (quillet.isClosing())
        return 0;
    return QApplication::exec();
}
