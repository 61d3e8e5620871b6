// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Desktop;
class PadFields;

// The folder "Local PADs" (beside the program, or in the user's data folder; see
// FileLocations): made when missing, listed anew each time
// the PAD chooser opens, and the chosen file read into PadText.
class LocalPads
{
public:
    static const QString FolderName; // "Local PADs"

    explicit LocalPads(Desktop &desktop);

    QString folderPath() const;                  // data folder + "/Local PADs"
    QString filePath(const QString &name) const; // folder path + "/" + name

    // Makes sure of the folder and lists its "*.xml" files, sorted without regard to
    // case. nullopt when a failure was reported with the folder message box before the
    // list was emptied; the caller then keeps the list it had. A folder that was there
    // but cannot be listed is reported too, and gives the empty list.
    std::optional<QStringList> LoadLocalPadList();

    // Reads the file of entry name whole into pad. On failure returns false silently and
    // PadText keeps the text loaded before.
    bool LoadPad(const QString &name, PadFields &pad);

private:
    Desktop &m_desktop;
};
