#include "bars/quilletapp.h"
#include "platform/qtdesktop.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The bars place themselves, which a Wayland client cannot do: run through XWayland
    // unless the user chose a platform.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillet"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.1"));

    QtDesktop desktop;
    QuilletApp quillet(desktop);
    if (!quillet.start())
        return 0;
    return QApplication::exec();
}
