#pragma once

#include <QString>

// Fixed facts about the product.
namespace AppInfo {
inline const QString Title = QStringLiteral("Quillet by KQ");
constexpr int VersionMajor = 1;
constexpr int VersionMinor = 0;
constexpr int VersionRevision = 1;
} // namespace AppInfo
