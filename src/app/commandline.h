// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. Read from the arguments before anything of
// Qt exists, so that --help and --version work without a display.
struct CommandLine
{
    enum class Action {
        Run,        // start the bars
        Help,       // print the usage and exit 0
        Version,    // print the version and exit 0
        Autostart,  // add or remove the user's autostart entry and exit
        NativeHost, // a browser started the program as its extension's native messaging host
        FillAction, // hand the running Quillet a next-field key's action and exit
        Error,      // print error and exit 2
    };

    Action action = Action::Run;
    bool autostart = false; // Autostart: on (true) or off
    QString fillAction;     // FillAction: "next", "back" or "restart"
    QString error;          // Error: what was wrong, in one line
    // The display named by Qt's own -display option, when given.
    QString display;
    // The platform named by Qt's own -platform option, when given.
    QString platform;
};

// Reads arguments (without the program's name) with QCommandLineParser, which knows
// Quillet's options and Qt's own (-platform, -display, -style, -geometry and the others,
// with one dash or two), so that Qt's are let through for QApplication with their values.
// The first of Help, Version or an error wins. A browser starting its native messaging
// host passes no options of ours but its caller: Chromium the extension's origin
// ("chrome-extension://ID/", maybe followed by options of its own), Firefox the host
// manifest's absolute path and the extension's id. Either makes Action::NativeHost.
CommandLine parseCommandLine(const QStringList &arguments);

// The text of --help and of --version, each ending with a line break.
QString usageText();
QString versionText();
