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
// The attribute bits of the desktop the program comes from, as attributes() answers them.
constexpr int FILE_ATTRIBUTE_READONLY = 1;
constexpr int FILE_ATTRIBUTE_HIDDEN = 2;
constexpr int FILE_ATTRIBUTE_SYSTEM = 4;
constexpr int FILE_ATTRIBUTE_DIRECTORY = 16;
constexpr int FILE_ATTRIBUTE_ARCHIVE = 32;

bool exists(const QString &path);
// The FILE_ATTRIBUTE_* bits of path: a folder, a regular file (archive), read-only for its
// owner, hidden (a dot name), system (FIFO, socket, device). -1 when path cannot be read.
int attributes(const QString &path);
// What a path with these attributes is (-1: it cannot be read).
FileKind kindOf(int attributes);
// What path is, from its attributes.
FileKind fileKind(const QString &path);
bool makeFolder(const QString &path);
// How a name from the file system is shown: as UTF-8 when it is valid UTF-8, else as
// Windows-1252, so that every byte shows as a readable character.
QString shownName(QByteArrayView native);
std::optional<QList<FileName>> listFiles(const QString &folder, const QString &pattern);

// No limit on the size of a file that is read.
constexpr qint64 NoSizeLimit = std::numeric_limits<qint64>::max();
// A file whose size is known is read into one allocation of that size.
ReadResult readWholeFile(const QByteArray &nativePath, qint64 maxSize = NoSizeLimit);
ReadResult readWholeFile(const QString &path, qint64 maxSize = NoSizeLimit);
CopyOutcome copyToNewFile(const QString &source, const QString &target);

// Writes all of data to fd, again after an interruption; false with errno set on failure.
bool writeAll(int fd, const char *data, qsizetype size);
// The system's words for an errno value.
QString errnoText(int error);
} // namespace Files
