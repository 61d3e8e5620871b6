// SPDX-License-Identifier: MIT
#include "pad/localpads.h"

#include "pad/padfields.h"
#include "platform/desktop.h"
#include "platform/logging.h"

#include <QFile>

#include <algorithm>
#include <new>

namespace {

const QString FolderReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString FolderReportTitle = QStringLiteral("Folder path error");

// Case-insensitive first, so "Alpha" < "beta" < "Charlie"; names that differ only in
// case are then ordered by their exact text, and names shown alike (one in UTF-8, one in
// Windows-1252) by their bytes, so the order never depends on the order in which the
// folder listed them.
bool padNameLess(const FileName &a, const FileName &b)
{
    const int folded = QString::compare(a.shown, b.shown, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    const int exact = QString::compare(a.shown, b.shown, Qt::CaseSensitive);
    if (exact != 0)
        return exact < 0;
    return a.native < b.native;
}

QString loadFailureReason(ReadFailure why)
{
    switch (why) {
    case ReadFailure::None:
        break;
    case ReadFailure::NotFound:
        return QStringLiteral("the file was not found");
    case ReadFailure::PermissionDenied:
        return QStringLiteral("permission to read the file was denied");
    case ReadFailure::TooLarge:
        return QStringLiteral("the file is too large for a PAD file (the limit is %1 MB)")
            .arg(LocalPads::MaxPadFileSize >> 20);
    case ReadFailure::NotRegularFile:
        return QStringLiteral("it is not a regular file");
    case ReadFailure::OutOfMemory:
        return QStringLiteral("there is not enough memory to read the file");
    case ReadFailure::ReadError:
        break;
    }
    return QStringLiteral("the file could not be read");
}

} // namespace

const QString LocalPads::LoadReportTitle = QStringLiteral("PAD file error");

LocalPads::LocalPads(Desktop &desktop) : m_desktop(desktop) {}

QString LocalPads::folderPath() const
{
    // Beside the program in portable mode, else in the user's data folder.
    return m_desktop.fileLocations().padsFolder();
}

QString LocalPads::filePath(const QString &name) const
{
    return folderPath() + QLatin1Char('/') + name;
}

QByteArray LocalPads::nativeFilePath(const QByteArray &name) const
{
    return QFile::encodeName(folderPath()) + '/' + name;
}

std::optional<QList<FileName>> LocalPads::LoadLocalPadList()
{
    const QString folder = folderPath();
    const auto report = [this]() -> std::optional<QList<FileName>> {
        m_desktop.messageBox(FolderReportText, MessageStyle::Critical, FolderReportTitle);
        return std::nullopt;
    };

    const bool found = m_desktop.exists(folder);
    if (found) {
        // Something visible holds the name. A folder is used whatever else its attributes
        // say; anything else (a plain file) cannot be replaced, so making the folder fails.
        const FileKind kind = m_desktop.fileKind(folder);
        if (kind == FileKind::None)
            return report();
        if (kind != FileKind::Folder && !m_desktop.makeFolder(folder))
            return report();
    } else if (!m_desktop.makeFolder(folder)) {
        // No usable entry: a program folder that cannot be written, or a hidden or system
        // entry in the way. Reported the same way, so the user learns why the list is empty.
        return report();
    }

    std::optional<QList<FileName>> names = m_desktop.listFiles(folder, QStringLiteral("*.xml"));
    if (!names) {
        report();
        // A folder that was there is emptied from the list before it is listed, so its
        // old entries go; a folder just made leaves the list as it was.
        return found ? std::optional<QList<FileName>>(QList<FileName>()) : std::nullopt;
    }
    std::sort(names->begin(), names->end(), padNameLess);
    return names;
}

bool LocalPads::LoadPad(const FileName &entry, PadFields &pad)
{
    // Read from disk on every choice, also of the same entry: the user may have edited
    // the file in between. An empty file is a valid (if useless) PAD: every field reads
    // empty.
    ReadResult read = m_desktop.readWholeFile(nativeFilePath(entry.native), MaxPadFileSize);
    if (read.ok()) {
        try {
            pad.setPadText(read.bytes);
        } catch (const std::bad_alloc &) {
            read.failure = ReadFailure::OutOfMemory; // PadText is left as it was
        }
    }
    if (read.ok())
        return true;
    // Said, not swallowed: a silent failure would leave the user copying the fields of
    // the file loaded before while believing them to be this one's.
    qCWarning(lcPad) << "could not read the PAD file" << nativeFilePath(entry.native)
                     << int(read.failure);
    m_desktop.messageBox(loadReportText(entry.shown, read.failure), MessageStyle::Critical,
                         LoadReportTitle);
    return false;
}

QString LocalPads::loadReportText(const QString &name, ReadFailure why)
{
    return QStringLiteral("Could not load %1: %2.").arg(name, loadFailureReason(why));
}
