// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where Quillet keeps its files, decided once at start-up.
//
// Portable: when "Quillet.ini" or "Local PADs" already exists beside the program, both live
// there, as in a folder copied from Windows. Otherwise the user's own folders:
// $XDG_CONFIG_HOME/Quillet/Quillet.ini and $XDG_DATA_HOME/Quillet/Local PADs (defaults
// ~/.config and ~/.local/share), so that an installed program never writes beside itself.
struct FileLocations
{
    static const QString SettingsFileName; // "Quillet.ini"
    static const QString PadsFolderName;   // "Local PADs"
    static const QString UserFolderName;   // "Quillet", below the user's config and data folders

    // What the decision looks at, as raw bytes: a path need not be valid text.
    struct Inputs
    {
        QByteArray programFolder; // the executable's folder; empty when unknown
        QByteArray home;          // $HOME, or the home folder of the account
        QByteArray configHome;    // $XDG_CONFIG_HOME as set (may be empty or relative)
        QByteArray dataHome;      // $XDG_DATA_HOME as set
        // The installed documentation: relative to the program folder (so that a prefix
        // moved elsewhere still finds it), then where the build put it.
        QString docFolderFromProgram;
        QString installedDocFolder;
    };

    // The program's own folder, without a separator at its end. Empty when its path cannot
    // be spelled as text (bytes that are not UTF-8): then nothing is looked up beside the
    // program. The help file is looked for there.
    QString programFolder;
    // The folder of Quillet.ini and the folder that holds "Local PADs".
    QString settingsFolder;
    QString dataFolder;
    // Where the shipped user guide may be installed, in the order to try.
    QStringList docFolders;
    bool portable = false;

    // Both in one folder, as beside the program.
    static FileLocations portableIn(const QString &folder);
    // The rule above. settingsFolder stays empty when no folder at all can be used.
    static FileLocations decide(const Inputs &inputs);
    // The inputs of this process: /proc/self/exe, the environment, the account.
    static Inputs systemInputs();
    // The user's configuration folder ($XDG_CONFIG_HOME or ~/.config); empty when there
    // is none that can be spelled.
    static QString configBase(const Inputs &inputs);
    // The executable's own path, as text; empty when it cannot be spelled.
    static QString programPath();

    bool isUsable() const { return !settingsFolder.isEmpty() && !dataFolder.isEmpty(); }
    QString settingsFile() const; // settingsFolder + "/Quillet.ini"
    QString padsFolder() const;   // dataFolder + "/Local PADs"

    // Makes the user's folders with their parents, mode 0700 for new ones as the XDG rules
    // ask. Does nothing in portable mode, where the folders are the user's business. False
    // when a folder could not be made; the program then goes on and reports what fails.
    bool makeUserFolders() const;
};
