// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class BarPlacement;

// The settings file "Quillet.ini" (beside the program, or in the user's settings folder):
// both bars' places, whether the clipboard text bar is shown, and whether the bars are
// docked.
namespace Settings {
QString filePath(const QString &settingsFolder); // settings folder + "/Quillet.ini"

// The two profile functions every value goes through, one value per call. system() gives
// GetPrivateProfileStringA and WritePrivateProfileStringA; tests put recorders in their
// place to see each call and to make single writes fail.
struct ProfileAccess
{
    std::function<QByteArray(const QByteArray &section, const QByteArray &key,
                             const QByteArray &defaultValue, int size, const QString &filePath)>
        read;
    std::function<bool(const QByteArray &section, const QByteArray &key, const QByteArray &value,
                       const QString &filePath)>
        write;

    static ProfileAccess system();
};

// Reads the six rows in order and applies each at once.
void RestoreSettings(BarPlacement &placement, const QString &iniPath);
void RestoreSettings(BarPlacement &placement, const QString &iniPath, const ProfileAccess &profile);
// Writes the six rows in order; a failed write is ignored.
void SaveSettings(const BarPlacement &placement, const QString &iniPath);
void SaveSettings(const BarPlacement &placement, const QString &iniPath,
                  const ProfileAccess &profile);
} // namespace Settings
