// SPDX-License-Identifier: MIT
#include "pad/localpads.h"

#include "pad/padfields.h"
#include "platform/desktop.h"
#include "platform/logging.h"

#include <algorithm>

namespace {

const QString FolderReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString FolderReportTitle = QStringLiteral("Folder path error");

// Case-insensitive first, so "Alpha" < "beta" < "Charlie"; names that differ only in
// case are then ordered by their exact text, so the order never depends on the order in
// which the folder listed them.
bool padNameLess(const QString &a, const QString &b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    if (folded != 0)
        return folded < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

const QString LocalPads::FolderName = FileLocations::PadsFolderName;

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

std::optional<QStringList> LocalPads::LoadLocalPadList()
{
    const QString folder = folderPath();
    const auto report = [this]() -> std::optional<QStringList> {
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

    std::optional<QStringList> names = m_desktop.listFiles(folder, QStringLiteral("*.xml"));
    if (!names) {
        report();
        // A folder that was there is emptied from the list before it is listed, so its
        // old entries go; a folder just made leaves the list as it was.
        return found ? std::optional<QStringList>(QStringList()) : std::nullopt;
    }
    std::sort(names->begin(), names->end(), padNameLess);
    return names;
}

bool LocalPads::LoadPad(const QString &name, PadFields &pad)
{
    // Read from disk on every choice, also of the same entry: the user may have edited
    // the file in between. An empty file is a valid (if useless) PAD: every field reads
    // empty.
    const std::optional<QByteArray> bytes = m_desktop.readWholeFile(filePath(name));
    if (!bytes) {
        qCWarning(lcPad) << "could not read the PAD file" << filePath(name);
        return false;
    }
    pad.setPadText(*bytes);
    return true;
}
