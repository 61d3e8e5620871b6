// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include <QTest>

// The command line, read before Qt starts: Quillet's own options, Qt's options let
// through with their values, and everything else refused.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs parse once per row that parse_data adds, and fillAction once per row of
    // fillAction_data; texts stands alone.
    void parse_data();
    void parse();
    void fillAction_data();
    void fillAction();
    void texts();
};

using namespace Qt::StringLiterals;
using Action = CommandLine::Action;
// Lets the Action enum travel through QTest's data table, so addColumn<Action> and QFETCH(Action,
// …) can carry it.
Q_DECLARE_METATYPE(CommandLine::Action)

void TestCommandLine::parse_data()
{
    // The arguments come without the program's name: an empty list is the plain start and gives
    // Run.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("autostart");
    QTest::addColumn<QString>("error");
    // display and platform are checked by parse only for rows whose action is Run; the other rows
    // leave them as none.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("platform");

    const QString none;
    // row only shortens QTest::newRow; each << fills the next column, in the order the columns
    // were added above.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("nothing") << QStringList() << Action::Run << false << none << none << none;
    row("--help") << QStringList{QStringLiteral("--help")} << Action::Help << false << none << none
                  << none;
    row("-h") << QStringList{QStringLiteral("-h")} << Action::Help << false << none << none << none;
    row("--version") << QStringList{QStringLiteral("--version")} << Action::Version << false << none
                     << none << none;
    // Of --help and --version, the one that comes first in the list sets the action: here
    // --version.
    row("first of help and version wins")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << Action::Version
        << false << none << none << none;
    // The value may follow as its own argument or be joined with '='; both spellings give
    // Autostart, with autostart true only for on.
    row("--autostart on") << QStringList{QStringLiteral("--autostart"), QStringLiteral("on")}
                          << Action::Autostart << true << none << none << none;
    row("--autostart=off") << QStringList{QStringLiteral("--autostart=off")} << Action::Autostart
                           << false << none << none << none;
    // A missing value and a wrong value give different messages: "needs" here, "takes … not" in
    // the next row.
    row("--autostart without a value")
        << QStringList{QStringLiteral("--autostart")} << Action::Error << false
        << QStringLiteral("option '--autostart' needs 'on' or 'off'") << none << none;
    row("--autostart yes") << QStringList{QStringLiteral("--autostart"), QStringLiteral("yes")}
                           << Action::Error << false
                           << QStringLiteral("option '--autostart' takes 'on' or 'off', not 'yes'")
                           << none << none;
    row("unknown option") << QStringList{QStringLiteral("--bogus")} << Action::Error << false
                          << QStringLiteral("unknown option '--bogus'") << none << none;
    // Only the whole name: no longer, no shorter, no other count of dashes.
    row("--autostartx on") << QStringList{QStringLiteral("--autostartx"), QStringLiteral("on")}
                           << Action::Error << false
                           << QStringLiteral("unknown option '--autostartx'") << none << none;
    row("-autostart on") << QStringList{QStringLiteral("-autostart"), QStringLiteral("on")}
                         << Action::Error << false << QStringLiteral("unknown option '-autostart'")
                         << none << none;
    // -h is the only short spelling of help; -help with one dash is unknown, and so is --h with
    // two.
    row("-help") << QStringList{QStringLiteral("-help")} << Action::Error << false
                 << QStringLiteral("unknown option '-help'") << none << none;
    row("--h") << QStringList{QStringLiteral("--h")} << Action::Error << false
               << QStringLiteral("unknown option '--h'") << none << none;
    // "--" does not end the options: it is refused itself, and the --version after it is never
    // taken.
    row("a double dash alone") << QStringList{QStringLiteral("--"), QStringLiteral("--version")}
                               << Action::Error << false << QStringLiteral("unknown option '--'")
                               << none << none;
    row("unknown short option") << QStringList{QStringLiteral("-x")} << Action::Error << false
                                << QStringLiteral("unknown option '-x'") << none << none;
    // An error met before --help decides the action, and its message names the first bad argument.
    row("an error before help wins")
        << QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")} << Action::Error
        << false << QStringLiteral("unknown option '--bogus'") << none << none;
    row("a plain argument") << QStringList{QStringLiteral("file.xml")} << Action::Error << false
                            << QStringLiteral("unexpected argument 'file.xml'") << none << none;
    // A lone dash counts as a plain argument, so its message says unexpected argument rather than
    // unknown option.
    row("a lone dash") << QStringList{QStringLiteral("-")} << Action::Error << false
                       << QStringLiteral("unexpected argument '-'") << none << none;
    // A browser starting the native messaging host: Chromium passes the caller's origin (and
    // on some systems an option of its own after it), Firefox the manifest's path and the
    // extension's id.
    row("Chromium's host call") << QStringList{QStringLiteral(
                                       "chrome-extension://nilnchcinhiicelpopihlghdcphpcafh/")}
                                << Action::NativeHost << false << none << none << none;
    // The option Chromium may add after the origin is accepted here instead of being refused as
    // unknown.
    row("Chromium's host call with its window")
        << QStringList{QStringLiteral("chrome-extension://abc/"),
                       QStringLiteral("--parent-window=0")}
        << Action::NativeHost << false << none << none << none;
    row("Firefox's host call")
        << QStringList{QStringLiteral(
                           "/usr/lib/mozilla/native-messaging-hosts/org.example.quillet.json"),
                       QStringLiteral("quillet@example.org")}
        << Action::NativeHost << false << none << none << none;
    // A path with nothing after it is no host call: without the extension's id it is a plain
    // argument.
    row("a manifest path alone") << QStringList{QStringLiteral("/tmp/a.json")} << Action::Error
                                 << false << QStringLiteral("unexpected argument '/tmp/a.json'")
                                 << none << none;
    // The same pair with a relative path is refused, so the host call needs the manifest path to
    // be absolute.
    row("a relative manifest path")
        << QStringList{QStringLiteral("a.json"), QStringLiteral("quillet@example.org")}
        << Action::Error << false << QStringLiteral("unexpected argument 'a.json'") << none << none;
    // The second argument must be the extension's id; an option in its place leaves the path a
    // plain argument, refused before --help is reached.
    row("a manifest path and an option")
        << QStringList{QStringLiteral("/tmp/a.json"), QStringLiteral("--help")} << Action::Error
        << false << QStringLiteral("unexpected argument '/tmp/a.json'") << none << none;
    // An origin that is not the first argument starts no host call; --version still sets the
    // action, with no error.
    row("the origin after an option")
        << QStringList{QStringLiteral("--version"), QStringLiteral("chrome-extension://abc/")}
        << Action::Version << false << none << none << none;
    // An argument is shown on one line, its control characters escaped.
    row("a line break in an argument")
        << QStringList{QStringLiteral("a\nb\r\x1b[2J\t\u2028")} << Action::Error << false
        << QStringLiteral("unexpected argument 'a\\nb\\r\\x1b[2J\\t\\u2028'") << none << none;
    row("a line break in an option")
        << QStringList{QStringLiteral("--bogus\n")} << Action::Error << false
        << QStringLiteral("unknown option '--bogus\\n'") << none << none;
    // The escaping covers the value quoted in the --autostart message as well as option names.
    row("a line break in --autostart's value")
        << QStringList{QStringLiteral("--autostart"), QStringLiteral("on\n")} << Action::Error
        << false << QStringLiteral("option '--autostart' takes 'on' or 'off', not 'on\\n'") << none
        << none;
    // Qt's own options, for QApplication to take.
    row("-platform and -display") << QStringList{QStringLiteral("-platform"),
                                                 QStringLiteral("offscreen"),
                                                 QStringLiteral("-display"), QStringLiteral(":7")}
                                  << Action::Run << false << none << QStringLiteral(":7")
                                  << QStringLiteral("offscreen");
    // Qt's options are also taken with two dashes; --reverse is a flag and takes no value.
    row("Qt's options with two dashes")
        << QStringList{QStringLiteral("--display"), QStringLiteral(":8"),
                       QStringLiteral("--reverse")}
        << Action::Run << false << none << QStringLiteral(":8") << none;
    // -style=fusion is let through in its joined form, -stylesheet with the next argument; neither
    // is kept in display or platform.
    row("-style=fusion and -stylesheet x.qss")
        << QStringList{QStringLiteral("-style=fusion"), QStringLiteral("-stylesheet"),
                       QStringLiteral("x.qss")}
        << Action::Run << false << none << none << none;
    // The argument after a Qt option that takes a value is its value even when it looks like an
    // option, so --help here is not read and the action stays Run.
    row("a Qt option's value is not an option")
        << QStringList{QStringLiteral("-qwindowtitle"), QStringLiteral("--help")} << Action::Run
        << false << none << none << none;
    // Qt's options are let through and the --version after them still sets the action.
    row("Qt's options and --version")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                       QStringLiteral("--version")}
        << Action::Version << false << none << none << none;
    row("a Qt option without its value")
        << QStringList{QStringLiteral("-display")} << Action::Error << false
        << QStringLiteral("option '-display' needs a value") << none << none;
    // Unlike -style=fusion above, -platform is not accepted joined with '=': the whole word is an
    // unknown option.
    row("-platform=x is not Qt's spelling")
        << QStringList{QStringLiteral("-platform=offscreen")} << Action::Error << false
        << QStringLiteral("unknown option '-platform=offscreen'") << none << none;
    // A Qt flag that takes no value is refused when given one with '='.
    row("a flag of Qt with a value")
        << QStringList{QStringLiteral("-reverse=1")} << Action::Error << false
        << QStringLiteral("unknown option '-reverse=1'") << none << none;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(bool, autostart);
    QFETCH(QString, error);
    QFETCH(QString, display);
    QFETCH(QString, platform);

    // action, autostart and error are compared for every row, so a row with no error expects the
    // error to equal none.
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.autostart, autostart);
    QCOMPARE(line.error, error);
    if (action == Action::Run) {
        QCOMPARE(line.display, display);
        QCOMPARE(line.platform, platform);
    }
}

// The next-field keys' actions that a desktop's key binding hands the running Quillet.
void TestCommandLine::fillAction_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("fillAction");
    QTest::addColumn<QString>("error");

    const QString none;
    // Builds the argument list from Latin-1 literals, to keep the rows short.
    const auto args = [](std::initializer_list<const char *> words) {
        QStringList list;
        for (const char *word : words)
            list << QString::fromLatin1(word);
        return list;
    };
    QTest::newRow("next") << args({"--action", "next"}) << Action::FillAction << u"next"_s << none;
    QTest::newRow("back, joined") << args({"--action=back"}) << Action::FillAction << u"back"_s
                                  << none;
    // Qt's options before --action are let through as in parse's rows.
    QTest::newRow("restart with Qt's option") << args({"-display", ":3", "--action", "restart"})
                                              << Action::FillAction << u"restart"_s << none;
    QTest::newRow("no word") << args({"--action"}) << Action::Error << none
                             << u"option '--action' needs 'next', 'back' or 'restart'"_s;
    // The word is matched exactly, case included: Next is refused.
    QTest::newRow("another word")
        << args({"--action", "Next"}) << Action::Error << none
        << u"option '--action' takes 'next', 'back' or 'restart', not 'Next'"_s;
    QTest::newRow("one dash") << args({"-action", "next"}) << Action::Error << none
                              << u"unknown option '-action'"_s;
    // --autostart and --action together are refused with a message that names both.
    QTest::newRow("with --autostart")
        << args({"--autostart", "on", "--action", "next"}) << Action::Error << none
        << u"options '--autostart' and '--action' go one at a time"_s;
    // --help first sets the action, with no error, though an --action follows it.
    QTest::newRow("help first") << args({"--help", "--action", "next"}) << Action::Help << none
                                << none;
}

void TestCommandLine::fillAction()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, fillAction);
    QFETCH(QString, error);

    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.error, error);
    // fillAction is compared only where the action is FillAction; the error rows give none.
    if (action == Action::FillAction)
        QCOMPARE(line.fillAction, fillAction);
}

void TestCommandLine::texts()
{
    // The version text is compared whole, its closing line break included.
    QCOMPARE(versionText(), QStringLiteral("Quillet 1.0.1\n"));
    const QString usage = usageText();
    // The usage text is checked only for its start, each option's form and its closing line break,
    // so the rest of its wording may change without breaking the test.
    QVERIFY(usage.startsWith(QStringLiteral("Usage: quillet ")));
    for (const char *option :
         {"--action next|back|restart", "--autostart on|off", "--help", "--version"})
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    QVERIFY(usage.endsWith(u'\n'));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
