#include "bars/commands.h"

#include "platform/desktop.h"

namespace Commands {

const QString WebAddress = QStringLiteral("https://quillet.example.org/");
const QString WebAddressBare = QStringLiteral("quillet.example.org/");
const QString AuthorName = QStringLiteral("KQ");
const QString AuthorAddress = QStringLiteral("quillet@example.org");
const QString FilterCode = QStringLiteral("417");

namespace {

const QString HelpFileName = QStringLiteral("Quillet Help.hlp");
const QString LocalPadsFolderName = QStringLiteral("Local PADs");

// Every shell command runs the same way: no parameters, from the current directory,
// shown normally. The answer is the opener's result.
int open(Desktop &desktop, const QString &verb, const QString &target)
{
    return desktop.shellExecute(verb, target, QString(), desktop.currentDirectory(),
                                Desktop::SwShowNormal);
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

QString aboutText(const Desktop &desktop)
{
    return QStringLiteral("Quillet by KQ ver ") + QString::number(desktop.versionMajor()) +
           QStringLiteral(".") + QString::number(desktop.versionMinor()) + QStringLiteral(".") +
           QString::number(desktop.versionRevision()) + QStringLiteral(".") +
           QStringLiteral("     ") + WebAddressBare;
}

void openLocalPadsFolder(Desktop &desktop)
{
    open(desktop, QStringLiteral("Open"),
         desktop.programFolder() + QStringLiteral("/") + LocalPadsFolderName);
}

void help(Desktop &desktop)
{
    const int result = open(desktop, QStringLiteral("Open"),
                            desktop.programFolder() + QStringLiteral("/") + HelpFileName);
    // Only a missing file is worth a word; any other failure of the shell stays silent.
    if (result == Desktop::SeFileNotFound)
        desktop.messageBox(QStringLiteral("Quillet Help.hlp is missing from the program folder. "
                                          "Unable to continue."),
                           Desktop::MbCriticalStop, QStringLiteral("Help file missing"));
}

void about(Desktop &desktop)
{
    desktop.messageBox(aboutText(desktop), Desktop::MbOk, desktop.appTitle());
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
