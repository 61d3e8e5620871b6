#include "support/fakedesktop.h"

#include "platform/files.h"

FakeDesktop::FakeDesktop(const QString &programFolder)
    : folder(programFolder), currentDir(programFolder)
{}

void FakeDesktop::messageBox(const QString &text, MessageStyle style, const QString &title)
{
    messages.append({text, style, title});
}

OpenResult FakeDesktop::shellOpen(const QString &verb, const QString &target,
                                  const QString &directory)
{
    shellCalls.append({verb, target, directory});
    return shellResult;
}

bool FakeDesktop::exists(const QString &path)
{
    return Files::exists(path);
}

FileKind FakeDesktop::fileKind(const QString &path)
{
    return Files::fileKind(path);
}

bool FakeDesktop::makeFolder(const QString &path)
{
    if (failMakeFolder.contains(path))
        return false;
    return Files::makeFolder(path);
}

std::optional<QStringList> FakeDesktop::listFiles(const QString &dir, const QString &pattern)
{
    if (failList.contains(dir))
        return std::nullopt;
    return Files::listFiles(dir, pattern);
}

std::optional<QByteArray> FakeDesktop::readWholeFile(const QString &path)
{
    if (failRead.contains(path))
        return std::nullopt;
    return Files::readWholeFile(path);
}

CopyOutcome FakeDesktop::copyToNewFile(const QString &source, const QString &target)
{
    copies.append(source + QStringLiteral(" -> ") + target);
    if (const auto failure = failCopy.constFind(source); failure != failCopy.constEnd())
        return {CopyOutcome::Failed, *failure};
    return Files::copyToNewFile(source, target);
}
