// SPDX-License-Identifier: MIT
#include "pad/localpads.h"

#include "pad/padfields.h"
#include "platform/appinfo.h"
#include "platform/desktop.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <new>

namespace {

const QString FolderReportText =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");
const QString FolderReportTitle = QStringLiteral("Folder path error");
// Of any PAD file that could not be loaded or added.
const QString PadFileReportTitle = QStringLiteral("PAD file error");

// Enough for any folder a person keeps; past it a name counts as unavailable.
constexpr int MaxCandidates = 1000;

QString lastName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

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

// The message of a failed load of the file shown as name.
QString loadReportText(const QString &name, ReadFailure why)
{
    return QStringLiteral("Could not load %1: %2.").arg(name, loadFailureReason(why));
}

} // namespace

const QString LocalPads::ExampleName = QStringLiteral("Quillet.xml");
const QString LocalPads::EmptyListHint =
    QStringLiteral("No PAD files yet: drop them on this bar, or use Open Local PADs Folder");

LocalPads::LocalPads(Desktop &desktop) : m_desktop(desktop) {}

QStringList LocalPads::exampleFiles() const
{
    if (m_exampleFiles)
        return *m_exampleFiles;
    QStringList files;
    const QString program = m_desktop.fileLocations().programFolder;
    if (!program.isEmpty()) {
        files.append(QDir::cleanPath(program + u'/' + AppInfo::ExampleFolderFromProgram + u'/' +
                                     ExampleName));
    }
    const QString installed = AppInfo::InstalledExampleFolder + u'/' + ExampleName;
    if (!files.contains(installed))
        files.append(installed);
    return files;
}

bool LocalPads::makePadsFolder(const QString &folder)
{
    if (!m_desktop.makeFolder(folder))
        return false;
    // A new folder would show an empty list; the example gives the buttons something to
    // copy. Not finding or not copying it costs nothing more than that.
    for (const QString &example : exampleFiles()) {
        if (!m_desktop.exists(example) || m_desktop.fileKind(example) != FileKind::Other)
            continue;
        const CopyOutcome outcome = m_desktop.copyToNewFile(example, filePath(ExampleName));
        if (outcome.result == CopyOutcome::Result::Failed)
            qCWarning(lcPad) << "could not copy the example" << example << ":" << outcome.reason;
        break;
    }
    return true;
}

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
    } else if (!makePadsFolder(folder)) {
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

ReadFailure LocalPads::readPad(const FileName &entry, PadFields &pad)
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
    if (!read.ok()) {
        qCWarning(lcPad) << "could not read the PAD file" << nativeFilePath(entry.native)
                         << int(read.failure);
    }
    return read.failure;
}

bool LocalPads::LoadPad(const FileName &entry, PadFields &pad)
{
    const ReadFailure failure = readPad(entry, pad);
    if (failure == ReadFailure::None)
        return true;
    // Said, not swallowed: a silent failure would leave the user copying the fields of
    // the file loaded before while believing them to be this one's.
    m_desktop.messageBox(loadReportText(entry.shown, failure), MessageStyle::Critical,
                         PadFileReportTitle);
    return false;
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
        m_desktop.fileKind(folder) == FileKind::Folder || makePadsFolder(folder);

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
            if (outcome.result == CopyOutcome::Result::Copied)
                given = candidate;
            else if (outcome.result == CopyOutcome::Result::Failed)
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
                             MessageStyle::Critical, PadFileReportTitle);
    } else if (!failures.isEmpty()) {
        m_desktop.messageBox(
            QStringLiteral("Could not add %1 PAD files to the folder \"%2\".\n\n%3")
                .arg(QString::number(failures.size()), FolderName,
                     failures.join(QLatin1Char('\n'))),
            MessageStyle::Critical, PadFileReportTitle);
    }
    return added;
}
