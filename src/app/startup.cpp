// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/commandline.h"
#include "host/actionserver.h"
#include "host/nativehost.h"
#include "platform/autostart.h"
#include "platform/x11/display.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int setAutostart(bool on)
{
    const QString path = Autostart::entryPath();
    QString error;
    if (on) {
        const QString program = FileLocations::programPath();
        if (program.isEmpty()) {
            print(stderr, QStringLiteral("quillet: the program's path cannot be written into an "
                                         "autostart entry\n"));
            return 1;
        }
        if (!Autostart::enable(path, program, &error)) {
            print(stderr, QStringLiteral("quillet: ") + error + u'\n');
            return 1;
        }
        print(stdout, QStringLiteral("Quillet now starts with the desktop: ") + path + u'\n');
        return 0;
    }
    if (!Autostart::disable(path, &error)) {
        print(stderr, QStringLiteral("quillet: ") + error + u'\n');
        return 1;
    }
    print(stdout, QStringLiteral("Quillet no longer starts with the desktop.\n"));
    return 0;
}

// The platform Qt is going to use: its -platform option, else QT_QPA_PLATFORM (the first
// of a list), else the default, X11.
bool usesX11(const CommandLine &line)
{
    QString platform = line.platform;
    if (platform.isEmpty())
        platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(u';', 0, 0);
    return platform.isEmpty() || platform.startsWith(QLatin1String("xcb"));
}

} // namespace

std::optional<int> runCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, usageText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return 0;
    case CommandLine::Action::Error:
        print(stderr, QStringLiteral("quillet: ") + line.error +
                          QStringLiteral("\nTry 'quillet --help' for more information.\n"));
        return 2;
    case CommandLine::Action::Autostart:
        return setAutostart(line.autostart);
    case CommandLine::Action::NativeHost: {
        // Never a window: the browser's pipes are the host's whole world.
        const std::optional<FileLocations> locations = prepareFileLocations();
        if (!locations)
            return 1;
        return NativeHost::run(argc, argv, *locations);
    }
    case CommandLine::Action::FillAction: {
        // Only the settings folder's name is needed: it names the running Quillet's socket.
        const FileLocations locations = FileLocations::decide(FileLocations::systemInputs());
        QString error = QStringLiteral("Quillet is not running");
        const FillAction action = *ActionSocket::fromWord(line.fillAction);
        if (!locations.isUsable() ||
            !ActionSocket::send(ActionSocket::path(locations.settingsFolder), action, &error)) {
            print(stderr, QStringLiteral("quillet: ") + error + u'\n');
            return 1;
        }
        return 0;
    }
    case CommandLine::Action::Run:
        break;
    }

    // The bars place themselves, which a Wayland client cannot do: run through XWayland
    // unless the user chose a platform.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && line.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt ends the process with an abort when it cannot open its display; say it plainly.
    if (usesX11(line)) {
        const QString display =
            line.display.isEmpty() ? qEnvironmentVariable("DISPLAY") : line.display;
        if (!canOpenDisplay(display)) {
            print(stderr, QStringLiteral("quillet: cannot open the X display \"") + display +
                              (display.isEmpty() ? QStringLiteral("\" (DISPLAY is not set)\n")
                                                 : QStringLiteral("\"\n")));
            return 1;
        }
        // Qt opens the display that -display names without telling DISPLAY; the clipboard
        // reader's own connection and the programs the shell opens go by DISPLAY, so it
        // must name the same display.
        if (!line.display.isEmpty())
            qputenv("DISPLAY", QFile::encodeName(line.display));
    }
    return std::nullopt;
}

std::optional<FileLocations> prepareFileLocations()
{
    const FileLocations locations = FileLocations::decide(FileLocations::systemInputs());
    if (!locations.isUsable()) {
        print(stderr, QStringLiteral("quillet: no folder for Quillet.ini and \"Local PADs\": "
                                     "neither beside the program nor in a home folder\n"));
        return std::nullopt;
    }
    // A folder that cannot be made is reported where it is used: the PAD list says so.
    locations.makeUserFolders();
    return locations;
}
