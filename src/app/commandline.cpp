// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "platform/appinfo.h"

#include <QCommandLineParser>

namespace {

// Qt's own options that take a value, as the next argument (or after '=', see below).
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
// Those of them that Qt also reads as -name=value. Any other -name=value passes QApplication
// by unread, so it is refused here.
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
// Quillet's own options, each with the only spellings it has (Qt's take one dash or two).
const QStringList HelpSpellings = {QStringLiteral("-h"), QStringLiteral("--help")};
const QString VersionSpelling = QStringLiteral("--version");
const QString AutostartSpelling = QStringLiteral("--autostart");
const QString ActionSpelling = QStringLiteral("--action");
const QStringList ActionWords = {QStringLiteral("next"), QStringLiteral("back"),
                                 QStringLiteral("restart")};

// Knows every option of the command line. One option is read at a time, so that the first
// of --help, --version or a mistake decides, as they stand on the line.
class OptionReader
{
public:
    OptionReader()
    {
        // Qt's options are words after one dash: -display, not -d -i -s ...
        m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        m_parser.addOption(
            QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
        m_parser.addOption(QCommandLineOption(QStringLiteral("version")));
        m_parser.addOption(
            QCommandLineOption(QStringLiteral("autostart"), QString(), QStringLiteral("on|off")));
        m_parser.addOption(QCommandLineOption(QStringLiteral("action"), QString(),
                                              QStringLiteral("next|back|restart")));
        for (const QString &name : QtValueOptions)
            m_parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
        for (const QString &name : QtFlagOptions)
            m_parser.addOption(QCommandLineOption(name));
    }

    // Reads one option given as arguments (its value may follow it). True when the parser
    // took it whole; then name() is the option's name, as written.
    bool read(const QStringList &arguments)
    {
        // parse() takes the first argument for the program's name.
        return m_parser.parse(QStringList{QString()} + arguments) &&
               m_parser.positionalArguments().isEmpty() && m_parser.optionNames().size() == 1;
    }
    // The parser knew the option but not its value: the next argument may be the value.
    bool lacksValue(const QString &argument) const
    {
        return m_parser.unknownOptionNames().isEmpty() && m_parser.optionNames().size() == 1 &&
               !argument.contains(u'=');
    }
    // An argument that is no option at all ("file.xml", "-").
    bool isPlain() const { return !m_parser.positionalArguments().isEmpty(); }
    QString name() const { return m_parser.optionNames().value(0); }
    QString value() const { return m_parser.value(name()); }

private:
    QCommandLineParser m_parser;
};

// An argument as an error message shows it: in quotes, on one line. Control characters and
// line separators are written as escapes (\n, \t, \x1b, \u2028), so that an argument cannot
// break the message over several lines or move the terminal's cursor.
QString quoted(const QString &argument)
{
    QString shown = QStringLiteral("'");
    for (const QChar c : argument) {
        const auto category = c.category();
        if (category != QChar::Other_Control && category != QChar::Separator_Line &&
            category != QChar::Separator_Paragraph) {
            shown += c;
        } else if (c == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (c == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (c == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (c.unicode() < 0x100) {
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        } else {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        }
    }
    return shown + QStringLiteral("'");
}

CommandLine failure(const QString &message)
{
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = message;
    return line;
}

// Whether argument spells the option named as the parser named it: Quillet's own options
// have one spelling each, Qt's take one dash or two; a value after '=' only where Qt reads
// it so.
bool isSpelledRight(const QString &argument, const QString &name)
{
    if (name == QLatin1String("h") || name == QLatin1String("help"))
        return HelpSpellings.contains(argument);
    if (name == QLatin1String("version"))
        return argument == VersionSpelling;
    if (name == QLatin1String("autostart"))
        return argument.section(u'=', 0, 0) == AutostartSpelling;
    if (name == QLatin1String("action"))
        return argument.section(u'=', 0, 0) == ActionSpelling;
    return !argument.contains(u'=') || QtInlineOptions.contains(name);
}

// How a browser starts the native messaging host: the host manifest's "path" cannot name
// arguments, so the caller it passes is what tells the host mode from a user's command.
bool isBrowserCall(const QStringList &arguments)
{
    if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("chrome-extension://")))
        return true;
    return arguments.size() == 2 && arguments.first().startsWith(u'/') &&
           arguments.first().endsWith(QLatin1String(".json")) && !arguments.at(1).isEmpty() &&
           !arguments.at(1).startsWith(u'-');
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    if (isBrowserCall(arguments)) {
        line.action = CommandLine::Action::NativeHost;
        return line;
    }
    bool autostartGiven = false;
    OptionReader reader;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        QStringList option{argument};
        bool taken = reader.read(option);
        if (reader.isPlain())
            return failure(QStringLiteral("unexpected argument ") + quoted(argument));
        // An option that needs its value as the next argument, whatever that argument is.
        if (!taken && reader.lacksValue(argument)) {
            if (i + 1 >= arguments.size()) {
                if (argument == AutostartSpelling)
                    return failure(QStringLiteral("option '--autostart' needs 'on' or 'off'"));
                if (argument == ActionSpelling)
                    return failure(
                        QStringLiteral("option '--action' needs 'next', 'back' or 'restart'"));
                return failure(QStringLiteral("option ") + quoted(argument) +
                               QStringLiteral(" needs a value"));
            }
            option.append(arguments.at(++i));
            taken = reader.read(option);
        }
        if (!taken || !isSpelledRight(argument, reader.name()))
            return failure(QStringLiteral("unknown option ") + quoted(argument));

        const QString name = reader.name();
        if (name == QLatin1String("h") || name == QLatin1String("help")) {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (name == QLatin1String("version")) {
            line.action = CommandLine::Action::Version;
            return line;
        }
        const QString value = reader.value();
        if (name == QLatin1String("autostart")) {
            if (value != QLatin1String("on") && value != QLatin1String("off"))
                return failure(QStringLiteral("option '--autostart' takes 'on' or 'off', not ") +
                               quoted(value));
            autostartGiven = true;
            line.autostart = value == QLatin1String("on");
        } else if (name == QLatin1String("action")) {
            if (!ActionWords.contains(value))
                return failure(
                    QStringLiteral("option '--action' takes 'next', 'back' or 'restart', not ") +
                    quoted(value));
            line.fillAction = value;
        } else if (name == QLatin1String("display")) {
            line.display = value;
        } else if (name == QLatin1String("platform")) {
            line.platform = value;
        }
    }
    if (autostartGiven && !line.fillAction.isEmpty())
        return failure(QStringLiteral("options '--autostart' and '--action' go one at a time"));
    if (autostartGiven)
        line.action = CommandLine::Action::Autostart;
    else if (!line.fillAction.isEmpty())
        line.action = CommandLine::Action::FillAction;
    return line;
}

QString usageText()
{
    return QStringLiteral("Usage: quillet [OPTION]...\n"
                          "Shows the PAD bar and the clipboard text bar: one click copies a field "
                          "of a PAD file.\n"
                          "\n"
                          "  --action next|back|restart\n"
                          "                      fill the next field of the form, go one step "
                          "back, or\n"
                          "                      start the fill order again, in the running "
                          "Quillet\n"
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
