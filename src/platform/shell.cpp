#include "platform/shell.h"

#include "platform/desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// "http:", "mailto:", "file:" and the like. One letter before the colon is not taken for
// a scheme, so that "c:" keeps reading as a path.
bool hasScheme(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

} // namespace

int ShellExecuteA(const QString &verb, const QString &target, const QString &parameters,
                  const QString &directory, int showCommand)
{
    Q_UNUSED(verb);
    Q_UNUSED(parameters);
    Q_UNUSED(showCommand);

    const QString workDir = directory.isEmpty() ? QDir::currentPath() : directory;
    if (target.isEmpty())
        return Desktop::SeFileNotFound;
    if (!hasScheme(target)) {
        const QString local = QDir(workDir).absoluteFilePath(target);
        struct stat st;
        if (::stat(QFile::encodeName(local).constData(), &st) != 0)
            return Desktop::SeFileNotFound;
    }

    // Looked up at every call: PATH may change while the program runs.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return Desktop::SeNoAssociation;
    if (!QProcess::startDetached(opener, {target}, workDir))
        return Desktop::SeNoAssociation;
    return Desktop::SeSuccess;
}
