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
#include "platform/wayland/waylandclipboard.h"
#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11keyboard.h"

#ifdef QUILLET_BENCH_PROBE
#include "benchprobe.h"
#endif

#include <QApplication>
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
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland")) {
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
    // Keystrokes into other programs' forms and the global keys, on X11 only.
    std::unique_ptr<Keyboard> keyboard = X11Keyboard::create();
    QuilletApp quillet(desktop, *clipboard, watcher, &termination, nullptr, keyboard.get());
#ifdef QUILLET_BENCH_PROBE
    BenchProbe probe(quillet);
#endif
    quillet.start();
    // Asked to close during the start-up, before any event loop could be ended.
    if (quillet.isClosing())
        return 0;
    return QApplication::exec();
}
