// SPDX-License-Identifier: MIT
#pragma once

#include "platform/filelocations.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// How a message box looks: OK only without an icon, or with the critical-stop icon that
// marks a failure.
enum class MessageStyle {
    Plain,
    Critical,
};

// What the desktop's opener made of a target.
enum class OpenResult {
    Opened,
    NotFound, // a local file or folder that does not exist
    Failed,   // no opener, or it could not be started
};

// What a path names, as far as the program cares.
enum class FileKind {
    None,   // nothing there, or it cannot be looked at
    Folder, // a folder, whatever else it is (read-only, say)
    Other,  // a plain file or anything else that is not a folder
};

// Why a file could not be read whole.
enum class ReadFailure {
    None,
    NotFound,         // nothing of that name, or a folder on its way is missing
    PermissionDenied, // the user may not read it (or a folder on its way)
    TooLarge,         // larger than the caller's limit: refused before anything is read
    NotRegularFile,   // a folder, FIFO, socket or device
    OutOfMemory,      // no memory for its bytes
    ReadError,        // anything else, an input/output error say
};

// A whole file's bytes, or why there are none.
struct ReadResult
{
    QByteArray bytes;
    ReadFailure failure = ReadFailure::None;

    bool ok() const { return failure == ReadFailure::None; }
};

// A name in a folder, as the file system spells it and as it is shown. A name that is not
// valid UTF-8 (from a Windows archive, say) is shown decoded as Windows-1252 and opened by
// its bytes, which no shown form could give back.
struct FileName
{
    QByteArray native;
    QString shown;

    friend bool operator==(const FileName &, const FileName &) = default;
};

// What became of a copy to a new file.
struct CopyOutcome
{
    enum class Result {
        Copied,
        Taken,  // the target name is taken; nothing was added
        Failed, // see reason
    };
    Result result = Result::Failed;
    QString reason; // why it failed, in words for the user
};

// The seam between Quillet and the desktop: message boxes, the shell, the screens, the
// single-instance test, and files and folders. Logic and widgets get it passed in, so that
// tests drive them with a recording fake. The clipboard has a seam of its own
// (platform/clipboard.h); window-level services act on widgets and live with the windows'
// platform code (platform/x11/windowhints.h). Fixed facts about the product are constants
// (platform/appinfo.h), not services.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // --- Message box ------------------------------------------------------------------
    // Modal within the program. An empty title means the application title.
    virtual void messageBox(const QString &text, MessageStyle style,
                            const QString &title = QString()) = 0;

    // --- Shell ------------------------------------------------------------------------
    // Hands target, unchanged, to the desktop's opener as one argument and without a shell,
    // started in directory. verb is the action asked for ("Open", "open"); the opener has
    // one action and takes it as a note.
    virtual OpenResult shellOpen(const QString &verb, const QString &target,
                                 const QString &directory) = 0;

    // --- Screen -----------------------------------------------------------------------
    // The primary screen's size in twips.
    virtual QSizeF screenSizeTwips() const = 0;
    // Every screen's rectangle on the virtual desktop, in twips.
    virtual QList<QRectF> screensTwips() const = 0;

    // --- Single instance --------------------------------------------------------------
    // True when another copy of the program runs with the same settings folder. The first
    // call decides; later calls answer the same.
    virtual bool previousInstance() = 0;

    // --- Files and folders ------------------------------------------------------------
    // A file or folder that is neither hidden (name starting with '.') nor system
    // (FIFO, socket, device).
    virtual bool exists(const QString &path) = 0;
    virtual FileKind fileKind(const QString &path) = 0;
    // Makes one folder. False when it could not be made (the name is taken, say).
    virtual bool makeFolder(const QString &path) = 0;
    // Names (no folder part) of regular files, or links to them, in folder whose shown
    // form matches pattern ("*.xml") without regard to case, hidden and system files left
    // out. nullopt when the folder cannot be listed. Unsorted.
    virtual std::optional<QList<FileName>> listFiles(const QString &folder,
                                                     const QString &pattern) = 0;
    // The whole file at path, given as the file system spells it. A file larger than
    // maxSize bytes is refused before any of it is read; a failed allocation is a
    // failure like any other, never the end of the program.
    virtual ReadResult readWholeFile(const QByteArray &path, qint64 maxSize) = 0;
    // Copies the regular file source to target, a name not yet taken. Whatever holds the
    // name already, also when it comes in the meantime, is never replaced: the answer is
    // then Taken. The copy is written and flushed under a hidden temporary name in target's
    // folder and only then takes its name, so the folder never shows a half-written file.
    virtual CopyOutcome copyToNewFile(const QString &source, const QString &target) = 0;

    // --- Where the program and its files are -------------------------------------------
    // Where Quillet.ini and "Local PADs" are, decided once at start-up.
    virtual FileLocations fileLocations() const = 0;
    virtual QString currentDirectory() const = 0;
};
