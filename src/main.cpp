#include "app/quilletapp.h"
#include "platform/appinfo.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtdesktop.h"
#include "platform/qt/qtfilewatcher.h"
#include "platform/twips.h"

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
    QtClipboard clipboard;
    QtFileWatcher watcher;
    QuilletApp quillet(desktop, clipboard, watcher);
    quillet.start();
    return QApplication::exec();
}
