#pragma once

#include <QString>

class BarPlacement;

// The settings file "Quillet.ini" beside the program: both bars' places, whether the
// clipboard text bar is shown, and whether the bars are docked.
namespace Settings {
QString filePath(const QString &programFolder); // program folder + "/Quillet.ini"

// Reads the six rows in order and applies each at once.
void RestoreSettings(BarPlacement &placement, const QString &iniPath);
// Writes the six rows in order; a failed write is ignored.
void SaveSettings(const BarPlacement &placement, const QString &iniPath);
} // namespace Settings
