#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
std::optional<QStringList> listFiles(const QString &folder, const QString &pattern);
std::optional<QByteArray> readWholeFile(const QString &path);
CopyOutcome copyToNewFile(const QString &source, const QString &target);
} // namespace Files
