#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// The one seam between Quillet and the desktop. Everything the program takes from the
// desktop (clipboard, message boxes, the shell, the screen, the single-instance test,
// files and folders, facts about the application) goes through this interface, so that
// logic and widgets can be driven by a recording fake in tests.
//
// Window-level services (topmost, taskbar hints, cursors) act on widgets and live in the
// GUI library (platform/windowhints.h).
class Desktop : public QObject
{
    Q_OBJECT

public:
    // Message box styles, as numbers the callers pass.
    static constexpr int MbOk = 0;            // OK only, no icon
    static constexpr int MbCriticalStop = 16; // critical-stop icon and OK

    // File attribute bits, as the callers test them.
    static constexpr int AttrReadOnly = 1;
    static constexpr int AttrHidden = 2;
    static constexpr int AttrSystem = 4;
    static constexpr int AttrDirectory = 16;
    static constexpr int AttrArchive = 32;

    // ShellExecute answers: above 32 is success; 2 is "file not found".
    static constexpr int SeFileNotFound = 2;
    static constexpr int SeNoAssociation = 31;
    static constexpr int SeSuccess = 42;
    static constexpr int SwShowNormal = 1;

    using QObject::QObject;
    ~Desktop() override = default;

    // --- Clipboard --------------------------------------------------------------------
    // Empties the clipboard. False when it could not be done.
    virtual bool clearClipboard() = 0;
    // The clipboard's text: the empty text when it holds no text; nullopt when reading
    // failed (another program holds the clipboard, say).
    virtual std::optional<QString> clipboardText() = 0;
    // Puts text on the clipboard (also the empty text). False when it could not be done.
    virtual bool setClipboardText(const QString &text) = 0;
    // True when clipboardChanged() is emitted for every change, ours and other
    // programs'. Without it a reader has to poll.
    virtual bool clipboardNotifiesChanges() const = 0;

    // --- Message box ------------------------------------------------------------------
    // Modal within the program. An empty title means the application title.
    virtual void messageBox(const QString &text, int style, const QString &title = QString()) = 0;

    // --- Shell ------------------------------------------------------------------------
    // Hands target to the desktop's opener, as one argument and without a shell, from
    // directory. Answers SeFileNotFound when a local target does not exist, a value of
    // 32 or less on other failures, and more than 32 on success.
    virtual int shellExecute(const QString &verb, const QString &target, const QString &parameters,
                             const QString &directory, int showCommand) = 0;

    // --- Screen -----------------------------------------------------------------------
    // The primary screen's size in twips.
    virtual QSizeF screenSizeTwips() const = 0;
    // Every screen's rectangle on the virtual desktop, in twips.
    virtual QList<QRectF> screensTwips() const = 0;

    // --- Single instance --------------------------------------------------------------
    // True when another copy of the program from the same program folder runs for the
    // same user. The first call decides; later calls answer the same.
    virtual bool previousInstance() = 0;

    // --- Files and folders ------------------------------------------------------------
    // A file or folder that is neither hidden (name starting with '.') nor system
    // (FIFO, socket, device).
    virtual bool exists(const QString &path) = 0;
    // The Attr* bits of path, or -1 when it cannot be read.
    virtual int attributes(const QString &path) = 0;
    // Makes one folder. False when it could not be made (the name is taken, say).
    virtual bool makeFolder(const QString &path) = 0;
    // Names (no folder part) of regular files, or links to them, in folder that match
    // pattern ("*.xml") without regard to case, hidden and system files left out.
    // nullopt when the folder cannot be listed. Unsorted.
    virtual std::optional<QStringList> listFiles(const QString &folder, const QString &pattern) = 0;
    // The whole file as bytes, or nullopt when it cannot be opened or read.
    virtual std::optional<QByteArray> readWholeFile(const QString &path) = 0;

    // --- Application ------------------------------------------------------------------
    virtual QString appTitle() const = 0; // "Quillet by KQ"
    virtual int versionMajor() const = 0;
    virtual int versionMinor() const = 0;
    virtual int versionRevision() const = 0;
    // The folder that holds the program, without a separator at its end.
    virtual QString programFolder() const = 0;
    virtual QString currentDirectory() const = 0;

signals:
    // The clipboard's content changed (by this program or another one).
    void clipboardChanged();
};
