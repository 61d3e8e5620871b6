// SPDX-License-Identifier: MIT
#include "rules/commands.h"

#include "pad/localpads.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"

#include <utility>

namespace Commands {

const QString WebAddress = QStringLiteral("https://quillet.example.org/");
const QString WebAddressBare = QStringLiteral("quillet.example.org/");
const QString &AuthorName = AppInfo::Author;
const QString AuthorAddress = QStringLiteral("quillet@example.org");
const QString FilterCode = QStringLiteral("417");

namespace {

const QString HelpFileName = QStringLiteral("Quillet Help.hlp");
const QString GuideFileName = QStringLiteral("Quillet Help.html");

// Every shell command runs the same way, from the current directory. The answer is the
// opener's result.
OpenResult open(Desktop &desktop, const QString &verb, const QString &target)
{
    return desktop.shellOpen(verb, target, desktop.currentDirectory());
}

} // namespace

QString mailLink()
{
    // Built exactly in this order and passed on unencoded: mail programs read the
    // subject and body as they stand, and the filter code must survive in the subject.
    return QStringLiteral("mailto:") + AuthorName + QStringLiteral("<") + AuthorAddress +
           QStringLiteral(">") +
           QStringLiteral("?Subject=SPAM FILTER: Do not change this subject line ") + FilterCode +
           QStringLiteral(" &Body= The SPAM filter code number ") + FilterCode +
           QStringLiteral(" must be included somewhere in the subject line.");
}

QString aboutText()
{
    return AppInfo::Title + QStringLiteral(" ver ") + AppInfo::Version + QStringLiteral(".") +
           QStringLiteral("     ") + WebAddressBare;
}

void openLocalPadsFolder(Desktop &desktop)
{
    open(desktop, QStringLiteral("Open"), LocalPads(desktop).folderPath());
}

namespace {

// A file to open: there and not a folder.
bool isFile(Desktop &desktop, const QString &path)
{
    return desktop.exists(path) && desktop.fileKind(path) == FileKind::Other;
}

} // namespace

QString helpTarget(Desktop &desktop)
{
    const FileLocations locations = desktop.fileLocations();
    const QString &program = locations.programFolder;
    QString helpFile;
    if (!program.isEmpty())
        helpFile = program + u'/' + HelpFileName;
    if (!helpFile.isEmpty() && isFile(desktop, helpFile))
        return helpFile;
    QStringList folders = locations.docFolders;
    if (!program.isEmpty())
        folders.prepend(program);
    for (const QString &folder : std::as_const(folders)) {
        QString guide = folder + u'/' + GuideFileName;
        if (isFile(desktop, guide))
            return guide;
    }
    return helpFile;
}

void help(Desktop &desktop)
{
    const QString target = helpTarget(desktop);
    // Only a missing file is worth a word; any other failure of the shell stays silent.
    if (target.isEmpty() || open(desktop, QStringLiteral("Open"), target) == OpenResult::NotFound)
        desktop.messageBox(QStringLiteral("Quillet Help.hlp is missing from the program folder. "
                                          "Unable to continue."),
                           MessageStyle::Critical, QStringLiteral("Help file missing"));
}

void about(Desktop &desktop)
{
    desktop.messageBox(aboutText(), MessageStyle::Plain, AppInfo::Title);
}

void visitWebsite(Desktop &desktop)
{
    open(desktop, QStringLiteral("Open"), WebAddress);
}

void emailAuthor(Desktop &desktop)
{
    open(desktop, QStringLiteral("open"), mailLink());
}

} // namespace Commands
