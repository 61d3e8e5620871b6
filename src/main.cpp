// SPDX-License-Identifier: MIT
#include "app/quilletapp.h"
#include "app/startup.h"
#include "platform/appinfo.h"
#include "platform/qt/qtclipboard.h"
#include "platform/qt/qtdesktop.h"
#include "platform/twips.h"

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

    QtDesktop desktop(*locations);
    if (!isFirstInstance(desktop))
        return 0;
    QtClipboard clipboard;
    QuilletApp quillet(desktop, clipboard);
    quillet.start();
    return QApplication::exec();
}
