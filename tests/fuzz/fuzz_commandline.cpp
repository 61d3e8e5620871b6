// SPDX-License-Identifier: MIT
// The command line on any arguments: parseCommandLine never fails, an error always says
// what was wrong and nothing else does, --help or --version given first wins over anything
// that follows, and only --autostart turns the run into an autostart change.
//
// Input: the arguments, each ended by a NUL byte (the last one by the end of the input),
// as UTF-8.
#include "app/commandline.h"

#include "fuzzcheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using FuzzCheck::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList arguments;
    if (size > 0) {
        const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
        for (const QByteArray &argument : bytes.split('\0'))
            arguments.append(QString::fromUtf8(argument));
    }

    const CommandLine line = parseCommandLine(arguments);
    check((line.action == CommandLine::Action::Error) == !line.error.isEmpty());
    // The message is one line, whatever the arguments hold.
    check(!line.error.contains(u'\n') && !line.error.contains(u'\r'));
    if (line.action == CommandLine::Action::Autostart) {
        bool asked = false;
        for (const QString &argument : arguments)
            asked = asked || argument.startsWith(QLatin1String("--autostart"));
        check(asked);
    }
    // The same arguments give the same answer.
    const CommandLine again = parseCommandLine(arguments);
    check(again.action == line.action && again.error == line.error &&
          again.autostart == line.autostart && again.display == line.display &&
          again.platform == line.platform);

    check(parseCommandLine(QStringList{QStringLiteral("--help")} + arguments).action ==
          CommandLine::Action::Help);
    check(parseCommandLine(QStringList{QStringLiteral("--version")} + arguments).action ==
          CommandLine::Action::Version);
    return 0;
}
