#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files and folders as the program sees them, on the real file system. The desktop
// implementations delegate here; see Desktop for each contract.
namespace Files {
bool exists(const QString &path);
int attributes(const QString &path);
bool makeFolder(const QString &path);
std::optional<QStringList> listFiles(const QString &folder, const QString &pattern);
std::optional<QByteArray> readWholeFile(const QString &path);
} // namespace Files
