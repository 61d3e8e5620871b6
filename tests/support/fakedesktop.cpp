// SPDX-License-Identifier: MIT
#include "support/fakedesktop.h"

#include "platform/files.h"

#include <QFile>

// folder and currentDir start equal, so by default the current directory is the program folder
// that fileLocations makes portable.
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
    // Every call is recorded, then the preset shellResult is returned; nothing is opened.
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
    // The check is on the exact string passed, so another spelling of the same folder still
    // reaches the real file system.
    if (failMakeFolder.contains(path))
        return false;
    return Files::makeFolder(path);
}

std::optional<QList<FileName>> FakeDesktop::listFiles(const QString &dir, const QString &pattern)
{
    // nullopt stands for a listing that failed.
    if (failList.contains(dir))
        return std::nullopt;
    return Files::listFiles(dir, pattern);
}

ReadResult FakeDesktop::readWholeFile(const QByteArray &path, qint64 maxSize)
{
    // Keys are encoded names from failReading, matching the byte path given here; a hit returns
    // empty data with its reason without touching the file.
    const auto failure = failRead.constFind(path);
    if (failure != failRead.cend())
        return {QByteArray(), *failure};
    return Files::readWholeFile(path, maxSize);
}

void FakeDesktop::failReading(const QString &path, ReadFailure why)
{
    failRead.insert(QFile::encodeName(path), why);
}

CopyOutcome FakeDesktop::copyToNewFile(const QString &source, const QString &target)
{
    // The copy is recorded even when it fails; failures go by source alone, so every target of
    // that source fails.
    copies.append(source + QStringLiteral(" -> ") + target);
    if (const auto failure = failCopy.constFind(source); failure != failCopy.constEnd())
        return {CopyOutcome::Result::Failed, *failure};
    return Files::copyToNewFile(source, target);
}
