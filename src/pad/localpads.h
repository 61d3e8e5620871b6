#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class Desktop;
class PadFields;

// The folder "Local PADs" beside the program: made when missing, listed anew each time
// the PAD chooser opens, and the chosen file read into PadText.
class LocalPads
{
public:
    static const QString FolderName; // "Local PADs"

    explicit LocalPads(Desktop &desktop);

    QString folderPath() const;                  // program folder + "/Local PADs"
    QString filePath(const QString &name) const; // folder path + "/" + name

    // Makes sure of the folder and lists its "*.xml" files, sorted without regard to
    // case. nullopt when a failure was reported with the folder message box before the
    // list was emptied; the caller then keeps the list it had. A folder that was there
    // but cannot be listed is reported too, and gives the empty list.
    std::optional<QStringList> LoadLocalPadList();

    // Reads the file of entry name whole into pad. On failure returns false silently and
    // PadText keeps the text loaded before.
    bool LoadPad(const QString &name, PadFields &pad);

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
    Desktop &m_desktop;
};
