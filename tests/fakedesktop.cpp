/*
 * Records what code under test asks of the desktop. The clipboard calls log each attempt in
 * clipboardLog before checking their failure flag, so a failed write or clear still shows up, and
 * each read is counted. Message boxes and shell calls are appended to lists, and shellExecute
 * returns whatever shellResult holds. File operations pass through to Files unless the path string
 * is in the matching failure set.
 */
#include "fakedesktop.h"

#include "platform/appinfo.h"
#include "platform/files.h"

FakeDesktop::FakeDesktop(const QString &programFolder, QObject *parent)
    : Desktop(parent), folder(programFolder), currentDir(programFolder)
{}

bool FakeDesktop::clearClipboard()
{
    // Logged ahead of the failure check, so a test sees the attempt even when clearing fails.
    clipboardLog << QStringLiteral("clear");
    if (clipboardClearFails)
        return false;
    // Clearing leaves nullopt, which clipboardText then reads back as an empty string.
    clipboard.reset();
    return true;
}

std::optional<QString> FakeDesktop::clipboardText()
{
    // Counted before the failure check, so failed reads count too.
    ++clipboardReads;
    if (clipboardReadFails)
        return std::nullopt;
    // An empty clipboard reads as an empty QString, not a failure; only clipboardReadFails gives
    // nullopt.
    return clipboard.value_or(QString());
}

bool FakeDesktop::setClipboardText(const QString &text)
{
    clipboardLog << QStringLiteral("set:") + text;
    if (clipboardWriteFails)
        return false;
    clipboard = text;
    return true;
}

void FakeDesktop::setClipboardFromOutside(const std::optional<QString> &text)
{
    // Unlike setClipboardText, this skips the log and the failure flags and emits
    // clipboardChanged.
    clipboard = text;
    emit clipboardChanged();
}

void FakeDesktop::messageBox(const QString &text, int style, const QString &title)
{
    messages.append({text, style, title});
}

int FakeDesktop::shellExecute(const QString &verb, const QString &target, const QString &parameters,
                              const QString &directory, int showCommand)
{
    shellCalls.append({verb, target, parameters, directory, showCommand});
    return shellResult;
}

bool FakeDesktop::exists(const QString &path)
{
    return Files::exists(path);
}

int FakeDesktop::attributes(const QString &path)
{
    return Files::attributes(path);
}

bool FakeDesktop::makeFolder(const QString &path)
{
    // Paths match as exact strings, so another spelling of the same folder does not fail.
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

QString FakeDesktop::appTitle() const
{
    return AppInfo::Title;
}

int FakeDesktop::versionMajor() const
{
    return AppInfo::VersionMajor;
}

int FakeDesktop::versionMinor() const
{
    return AppInfo::VersionMinor;
}

int FakeDesktop::versionRevision() const
{
    return AppInfo::VersionRevision;
}
