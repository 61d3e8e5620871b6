// SPDX-License-Identifier: MIT
#include "platform/autostart.h"

#include "platform/appinfo.h"
#include "platform/filelocations.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {

QString entryPath()
{
    const QString base = FileLocations::configBase(FileLocations::systemInputs());
    if (base.isEmpty())
        return {};
    return base + QStringLiteral("/autostart/") + AppInfo::DesktopId + QStringLiteral(".desktop");
}

QString execArgument(const QString &argument)
{
    // Reserved characters make the argument quoted; inside the quotes ", `, $ and \ take a
    // backslash. '%' starts a field code and is doubled. Then the whole value is a string
    // of the file, where a backslash is written twice.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString quoted;
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument) {
        if (reserved.contains(c))
            needsQuotes = true;
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    if (needsQuotes)
        quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

QString tryExecValue(const QString &program)
{
    // A string of the file, where a backslash is written twice.
    QString value = program;
    value.replace(u'\\', QStringLiteral("\\\\"));
    return value;
}

QByteArray entryText(const QString &program)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quillet\n"
                                        "Comment=PAD fields to the clipboard with one click\n"
                                        "TryExec=") +
                         tryExecValue(program) + QStringLiteral("\nExec=") + execArgument(program) +
                         QStringLiteral("\n"
                                        "Icon=") +
                         AppInfo::DesktopId +
                         QStringLiteral("\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool enable(const QString &path, const QString &program, QString *error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no home folder to hold the autostart entry");
        return false;
    }
    if (program.contains(u'\n') || program.contains(u'\r')) {
        *error = QStringLiteral("the program's path cannot be written into an entry");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make the folder ") + folder;
        return false;
    }
    // The same save as Quillet.ini's: a full disk leaves the old entry, or none.
    QString why;
    if (!Files::saveFile(path, entryText(program), &why)) {
        *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

bool disable(const QString &path, QString *error)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return true;
    QFile file(path);
    if (!file.remove()) {
        *error =
            QStringLiteral("cannot remove ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace Autostart
