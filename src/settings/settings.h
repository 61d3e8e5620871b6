// SPDX-License-Identifier: MIT
#pragma once

#include "platform/profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class BarPlacement;

// The settings file "Quillet.ini" (beside the program, or in the user's settings folder):
// both bars' places, whether the clipboard text bar is shown, and whether the bars are
// docked.
namespace Settings {
QString filePath(const QString &settingsFolder); // settings folder + "/Quillet.ini"

// The profile functions the settings go through: values are read one per call, and the
// six rows of a save are written in one replacement of the file. system() gives
// GetPrivateProfileStringA and writeProfileValues; tests put recorders in their place to
// see each call and to make writes fail.
struct ProfileAccess
{
    std::function<QByteArray(const QByteArray &section, const QByteArray &key,
                             const QByteArray &defaultValue, int size, const QString &filePath)>
        read;
    std::function<bool(const QList<ProfileValue> &values, const QString &filePath, QString *error)>
        write;

    static ProfileAccess system();
};

// The six rows as a save writes them, in order: both bars' lefts and tops (a tucked bar at
// its home left), whether the clipboard text bar is shown, and the docking.
QList<ProfileValue> rows(const BarPlacement &placement);

// Reads the six rows in order and applies each at once.
void RestoreSettings(BarPlacement &placement, const QString &iniPath,
                     const ProfileAccess &profile = ProfileAccess::system());

// Writes the rows in one replacement of the file: afterwards the file holds all of them or,
// when the write failed, is as it was. A failure is logged and not shown to the user.
// Returns whether the rows were written.
bool writeRows(const QList<ProfileValue> &rows, const QString &iniPath,
               const ProfileAccess &profile = ProfileAccess::system());

// The description language the user chose, by name (section "Descriptions", key
// "Language"); empty when none was ever chosen. A section of its own, after the six rows.
QString ReadDescriptionLanguage(const QString &iniPath);
QString ReadDescriptionLanguage(const QString &iniPath, const ProfileAccess &profile);
// The row that keeps language, to follow the six rows of a save; none while it is empty,
// so a file of someone who never chose stays as it was.
QList<ProfileValue> descriptionRows(const QString &language);

// Writes the six rows of placement, as writeRows.
bool SaveSettings(const BarPlacement &placement, const QString &iniPath,
                  const ProfileAccess &profile = ProfileAccess::system());
} // namespace Settings
