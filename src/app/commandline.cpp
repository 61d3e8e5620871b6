// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "platform/appinfo.h"

namespace {

// Qt's own options that take a value, as the next argument or after '='.
const QStringList QtValueOptions = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("title"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("icon"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("session"),
    QStringLiteral("name"),
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("dialogs"),
};
// Those of them that Qt also reads as -name=value.
const QStringList QtInlineOptions = {
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("dialogs"),
};
// Qt's own options without a value.
const QStringList QtFlagOptions = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
    QStringLiteral("dograb"),  QStringLiteral("sync"),        QStringLiteral("testability"),
    QStringLiteral("qdevel"),
};

CommandLine failure(const QString &message)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = message;
    return line;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool autostartGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == QLatin1String("--version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == QLatin1String("--autostart") ||
            argument.startsWith(QLatin1String("--autostart="))) {
            QString value;
            if (argument.contains(u'=')) {
                value = argument.section(u'=', 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments.at(++i);
            } else {
                return failure(QStringLiteral("option '--autostart' needs 'on' or 'off'"));
            }
            if (value != QLatin1String("on") && value != QLatin1String("off"))
                return failure(QStringLiteral("option '--autostart' takes 'on' or 'off', not '") +
                               value + QStringLiteral("'"));
            autostartGiven = true;
            line.autostart = value == QLatin1String("on");
            continue;
        }
        if (!argument.startsWith(u'-') || argument.size() < 2)
            return failure(QStringLiteral("unexpected argument '") + argument +
                           QStringLiteral("'"));

        // Qt takes its options with one dash or two.
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        QString value;
        const qsizetype equals = name.indexOf(u'=');
        const bool inlineValue = equals >= 0;
        if (inlineValue) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        }
        if (QtFlagOptions.contains(name) && !inlineValue)
            continue;
        if (!QtValueOptions.contains(name) || (inlineValue && !QtInlineOptions.contains(name)))
            return failure(QStringLiteral("unknown option '") + argument + QStringLiteral("'"));
        if (!inlineValue) {
            if (i + 1 >= arguments.size())
                return failure(QStringLiteral("option '") + argument +
                               QStringLiteral("' needs a value"));
            value = arguments.at(++i);
        }
        if (name == QLatin1String("display"))
            line.display = value;
        else if (name == QLatin1String("platform"))
            line.platform = value;
    }
    if (autostartGiven)
        line.action = CommandLine::Action::Autostart;
    return line;
}

QString usageText()
{
    return QStringLiteral("Usage: quillet [OPTION]...\n"
                          "Shows the PAD bar and the clipboard text bar: one click copies a field "
                          "of a PAD file.\n"
                          "\n"
                          "  --autostart on|off  start Quillet with the desktop, or no longer\n"
                          "  -h, --help          show this help and exit\n"
                          "      --version       show the version and exit\n"
                          "\n"
                          "Qt's own options work too, such as -display NAME, -platform NAME and "
                          "-style NAME.\n"
                          "Files: Quillet.ini and the folder \"Local PADs\" beside the program "
                          "when either\n"
                          "is there; else ~/.config/Quillet/Quillet.ini and "
                          "~/.local/share/Quillet/Local PADs.\n");
}

QString versionText()
{
    return AppInfo::Name + u' ' + AppInfo::Version + u'\n';
}
