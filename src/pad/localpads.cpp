#include "pad/localpads.h"

#include "pad/padfields.h"
#include "platform/desktop.h"
#include "platform/logging.h"

#include <algorithm>

namespace {

const QString FolderReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString FolderReportTitle = QStringLiteral("Folder path error");
const QString AddReportTitle = QStringLiteral("PAD file error");

// Enough for any folder a person keeps; past it a name counts as unavailable.
constexpr int MaxCandidates = 1000;

QString lastName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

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

const QString LocalPads::FolderName = QStringLiteral("Local PADs");

LocalPads::LocalPads(Desktop &desktop) : m_desktop(desktop) {}

QString LocalPads::folderPath() const
{
    // The program folder carries no separator at its end, except at the root, where the
    // doubled separator is accepted by the file system.
    return m_desktop.programFolder() + QLatin1Char('/') + FolderName;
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

std::optional<QStringList> LocalPads::droppablePaths(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    QStringList paths;
    for (const QUrl &url : urls) {
        // A file:// URL with another machine's name is not a file of this one.
        if (!url.isLocalFile() ||
            (!url.host().isEmpty() &&
             url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0))
            return std::nullopt;
        const QString path = url.path(QUrl::FullyDecoded);
        const QString name = lastName(path);
        if (!path.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')) ||
            !name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return std::nullopt;
        // Visible and neither a folder nor a pipe, socket or device: a regular file.
        if (!m_desktop.exists(path) || m_desktop.fileKind(path) != FileKind::Other)
            return std::nullopt;
        paths.append(path);
    }
    return paths;
}

QString LocalPads::candidateName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const qsizetype stem =
        name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ? name.size() - 4 : name.size();
    return name.left(stem) + QStringLiteral(" (%1)").arg(n) + name.mid(stem);
}

QStringList LocalPads::addPads(const QStringList &sources)
{
    const QString folder = folderPath();
    const bool haveFolder =
        m_desktop.fileKind(folder) == FileKind::Folder || m_desktop.makeFolder(folder);

    QStringList added;
    QStringList failures; // "name": reason
    for (const QString &source : sources) {
        const QString name = lastName(source);
        QString given;
        QString reason;
        if (!haveFolder)
            reason =
                QStringLiteral("the folder \"%1\" is missing and cannot be made").arg(FolderName);
        for (int n = 1; haveFolder && n <= MaxCandidates && given.isEmpty() && reason.isEmpty();
             ++n) {
            const QString candidate = candidateName(name, n);
            const QString target = filePath(candidate);
            // Skipping a name seen taken saves a copy; the copy itself still never
            // replaces a file that comes in the meantime.
            if (m_desktop.fileKind(target) != FileKind::None)
                continue;
            const CopyOutcome outcome = m_desktop.copyToNewFile(source, target);
            if (outcome.result == CopyOutcome::Copied)
                given = candidate;
            else if (outcome.result == CopyOutcome::Failed)
                reason =
                    outcome.reason.isEmpty() ? QStringLiteral("unknown error") : outcome.reason;
        }
        if (given.isEmpty() && reason.isEmpty())
            reason = QStringLiteral("every name up to \"%1\" is taken")
                         .arg(candidateName(name, MaxCandidates));
        if (!given.isEmpty()) {
            added.append(given);
        } else {
            qCWarning(lcPad) << "could not add" << source << "to" << folder << ":" << reason;
            failures.append(QStringLiteral("\"%1\": %2").arg(name, reason));
        }
    }

    if (failures.size() == 1) {
        m_desktop.messageBox(QStringLiteral("Could not add a PAD file to the folder \"%1\".\n\n%2")
                                 .arg(FolderName, failures.first()),
                             MessageStyle::Critical, AddReportTitle);
    } else if (!failures.isEmpty()) {
        m_desktop.messageBox(
            QStringLiteral("Could not add %1 PAD files to the folder \"%2\".\n\n%3")
                .arg(QString::number(failures.size()), FolderName,
                     failures.join(QLatin1Char('\n'))),
            MessageStyle::Critical, AddReportTitle);
    }
    return added;
}
