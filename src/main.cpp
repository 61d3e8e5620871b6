#include "app/quilletapp.h"
#include "platform/appinfo.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtdesktop.h"
#include "platform/twips.h"
#include "platform/x11/x11clipboard.h"

#ifdef QUILLET_BENCH_PROBE
#include "benchprobe.h"
#endif

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    // The bars place themselves, which a Wayland client cannot do: run through XWayland
    // unless the user chose a platform.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::Name);
    QApplication::setApplicationVersion(AppInfo::Version);
    // The one place where the twips scale is taken from the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        Twips::setLogicalDpi(screen->logicalDotsPerInch());

    QtDesktop desktop;
    if (!isFirstInstance(desktop))
        return 0;
    // The X11 clipboard reads on a thread of its own after every change; elsewhere the
    // clipboard text bar polls through QClipboard.
    std::unique_ptr<Clipboard> clipboard = X11Clipboard::create();
    if (!clipboard)
        clipboard = std::make_unique<QtClipboard>();
    QuilletApp quillet(desktop, *clipboard);
#ifdef QUILLET_BENCH_PROBE
    BenchProbe probe(quillet);
#endif
    quillet.start();
    return QApplication::exec();
}
