// SPDX-License-Identifier: MIT
#include "platform/shell.h"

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
        return ERROR_FILE_NOT_FOUND;
    if (!hasScheme(target)) {
        const QString local = QDir(workDir).absoluteFilePath(target);
        struct stat st;
        if (::stat(QFile::encodeName(local).constData(), &st) != 0)
            return ERROR_FILE_NOT_FOUND;
    }

    // Looked up at every call: PATH may change while the program runs.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return SE_ERR_NOASSOC;
    if (!QProcess::startDetached(opener, {target}, workDir))
        return SE_ERR_NOASSOC;
    return SHELL_EXECUTE_SUCCESS;
}

OpenResult openResultOf(int shellExecuteAnswer)
{
    if (shellExecuteAnswer == ERROR_FILE_NOT_FOUND)
        return OpenResult::NotFound;
    return shellExecuteAnswer > 32 ? OpenResult::Opened : OpenResult::Failed;
}
