// SPDX-License-Identifier: MIT
#pragma once

#include "platform/desktop.h"
#include "platform/filelocations.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class PadFields;

// The folder "Local PADs" (beside the program, or in the user's data folder; see
// FileLocations): made when missing, listed anew each time
// the PAD chooser opens, and the chosen file read into PadText.
class LocalPads
{
public:
    // "Local PADs". A reference, so that it never depends on the order in which globals
    // are made.
    static constexpr const QString &FolderName = FileLocations::PadsFolderName;
    // The largest file that loads. Real PAD files are a few kilobytes; a file far larger
    // is something else, and reading it would freeze the bars and fill the memory.
    static constexpr qint64 MaxPadFileSize = qint64(16) << 20; // 16 MB
    // What the drop-down list says, as its one entry that cannot be chosen, while the
    // folder holds no PAD file.
    static const QString EmptyListHint;

    explicit LocalPads(Desktop &desktop);

    QString folderPath() const;                  // data folder + "/Local PADs"
    QString filePath(const QString &name) const; // folder path + "/" + name
    // The same, as the file system spells it, for a name given by its bytes.
    QByteArray nativeFilePath(const QByteArray &name) const;

    // Makes sure of the folder and lists its "*.xml" files, sorted without regard to
    // case. nullopt when a failure was reported with the folder message box before the
    // list was emptied; the caller then keeps the list it had. A folder that was there
    // but cannot be listed is reported too, and gives the empty list.
    std::optional<QList<FileName>> LoadLocalPadList();

    // Reads the listed file entry, opened by its bytes, whole into pad. A file that cannot
    // be read, or is larger than MaxPadFileSize, leaves PadText as it was: a message box
    // names the file and the reason, and false is returned.
    bool LoadPad(const FileName &entry, PadFields &pad);
    // The same without a word to the user: why the read failed, or ReadFailure::None when
    // PadText now holds the file's text.
    ReadFailure readPad(const FileName &entry, PadFields &pad);

    // Where the example PAD file may be, in the order to try: relative to the program (where
    // a build puts it beside the program and a package installs it), then where the build
    // meant to install it. The first that is a file is copied into "Local PADs" when this
    // class makes that folder, never into a folder that is there already, so a user who
    // deleted the example does not get it back.
    QStringList exampleFiles() const;
    void setExampleFiles(const QStringList &paths) { m_exampleFiles = paths; }
    static const QString ExampleName; // "Quillet.xml"

    // --- Files dropped on the PAD bar ---------------------------------------------------
    // The local paths of a drop, when each of urls is a PAD file that can be added: a
    // file:// URL of this machine naming a regular file (or a link to one) whose name ends
    // in ".xml" without regard to case and does not start with a dot (it would be hidden
    // from the list). nullopt when any one is not, or there are none: the whole drop is
    // refused, so that nothing is added by half.
    std::optional<QStringList> droppablePaths(const QList<QUrl> &urls);

    // The n-th name tried for a copy of a file called name (n from 1): the name itself,
    // then " (2)", " (3)"... put before its ".xml" (spelt as in name).
    static QString candidateName(const QString &name, int n);

    // Copies each of sources (local paths) into the folder, making it when missing, under
    // the first candidate name that is free; an existing file is never replaced. Failures
    // are reported together in one message box (critical icon, title "PAD file error")
    // with the reason for each file, after the other files were copied. Returns the names
    // given to the copies, in the order of sources.
    QStringList addPads(const QStringList &sources);

private:
    // Makes the folder; once made, puts the example PAD file into it.
    bool makePadsFolder(const QString &folder);

    Desktop &m_desktop;
    std::optional<QStringList> m_exampleFiles;
};
