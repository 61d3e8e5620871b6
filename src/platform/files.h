// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

#include "platform/desktop.h"

// Files and folders as the program sees them, on the real file system. The desktop
// implementations delegate here; see Desktop for each contract.
namespace Files {
// The attribute bit of the desktop the program comes from that the program asks for: a
// folder or not.
constexpr int FILE_ATTRIBUTE_DIRECTORY = 16;

bool exists(const QString &path);
// The attributes of path: FILE_ATTRIBUTE_DIRECTORY for a folder (or a link to one), 0 for
// anything else, -1 when path cannot be read.
int attributes(const QString &path);
// What path is, from its attributes.
FileKind fileKind(const QString &path);
bool makeFolder(const QString &path);
// How a name from the file system is shown: as UTF-8 when it is valid UTF-8, else as
// Windows-1252, so that every byte shows as a readable character.
QString shownName(QByteArrayView native);
// The regular files of folder whose shown name matches pattern, a wildcard ("*.xml")
// matched without regard to case; see Desktop::listFiles.
std::optional<QList<FileName>> listFiles(const QString &folder, const QString &pattern);

// No limit on the size of a file that is read.
constexpr qint64 NoSizeLimit = std::numeric_limits<qint64>::max();
// A file whose size is known is read into one allocation of that size.
ReadResult readWholeFile(const QByteArray &nativePath, qint64 maxSize = NoSizeLimit);
ReadResult readWholeFile(const QString &path, qint64 maxSize = NoSizeLimit);
CopyOutcome copyToNewFile(const QString &source, const QString &target);

// The one atomic save of the program, for Quillet.ini and the autostart entry. Written by
// hand and not with QSaveFile: on Qt 6.4.2 QSaveFile::commit() reported success on a full
// disk and left an empty file in the old one's place.
//
// A file about to be replaced whole: its path (a link resolved to the file it points to),
// and the old file's permission bits and owner when there was one.
struct SaveTarget
{
    QByteArray path;
    bool existed = false;
    uint mode = 0;
    uint owner = 0;
    uint group = 0;
};
// Looks at path before a save. nullopt, with error set, when it must not be replaced: a
// folder or anything else that is not a regular file, a read-only file, one this user may
// not write, or a path that cannot be looked at.
std::optional<SaveTarget> saveTarget(const QString &path, QString *error);
// Removes what killed saves left beside target: our own temporary files that no writer
// holds any more and that are older than a few seconds. Files of other users and anything
// else are left alone.
void removeStaleTemporaries(const SaveTarget &target);
// Replaces target with data through a locked temporary file in the same folder, flushed
// to disk before it takes the old file's place by a rename, so that a crash or a full
// disk leaves either the old file or the new one, never a torn one. The new file keeps the
// old one's permissions (and owner, when root saves). On failure the temporary file is
// removed, the old file is untouched, and error says what failed.
bool replaceFile(const SaveTarget &target, const QByteArray &data, QString *error);
// All of the above for a file written whole.
bool saveFile(const QString &path, const QByteArray &data, QString *error);

// Writes all of data to fd, again after an interruption; false with errno set on failure.
bool writeAll(int fd, const char *data, qsizetype size);
// The system's words for an errno value.
QString errnoText(int error);
} // namespace Files
