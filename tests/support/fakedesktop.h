// SPDX-License-Identifier: MIT
#pragma once

#include "platform/desktop.h"

#include <QHash>
#include <QList>
#include <QSet>

// A recording desktop for tests. Files and folders are the real ones (tests use
// temporary folders), with failures that can be injected per path; message boxes and
// shell calls are recorded and never block or open anything.
class FakeDesktop : public Desktop
{
public:
    struct Message
    {
        QString text;
        MessageStyle style;
        QString title; // as passed; empty means the application title
    };
    struct ShellCall
    {
        QString verb;
        QString target;
        QString directory;
    };

    explicit FakeDesktop(const QString &programFolder = QString());

    void messageBox(const QString &text, MessageStyle style,
                    const QString &title = QString()) override;
    OpenResult shellOpen(const QString &verb, const QString &target,
                         const QString &directory) override;

    QSizeF screenSizeTwips() const override { return screenTwips; }
    QList<QRectF> screensTwips() const override { return {QRectF(QPointF(0, 0), screenTwips)}; }
    bool previousInstance() override { return otherInstance; }

    bool exists(const QString &path) override;
    FileKind fileKind(const QString &path) override;
    bool makeFolder(const QString &path) override;
    std::optional<QList<FileName>> listFiles(const QString &folder,
                                             const QString &pattern) override;
    ReadResult readWholeFile(const QByteArray &path, qint64 maxSize) override;
    CopyOutcome copyToNewFile(const QString &source, const QString &target) override;

    // Portable in the program folder unless a test sets locations.
    FileLocations fileLocations() const override
    {
        return locations ? *locations : FileLocations::portableIn(folder);
    }
    QString currentDirectory() const override { return currentDir; }

    // --- State and records ---
    QString folder;
    QString currentDir;
    QSizeF screenTwips{19200, 16200}; // 1280 x 1080 px at 96 DPI
    bool otherInstance = false;
    std::optional<FileLocations> locations;

    QList<Message> messages;
    QList<ShellCall> shellCalls;
    OpenResult shellResult = OpenResult::Opened;

    // Paths (as passed) whose operation fails.
    QSet<QString> failMakeFolder;
    QSet<QString> failList;
    // Files whose read fails, by path as the file system spells it, and why. Nothing of
    // such a file is read.
    QHash<QByteArray, ReadFailure> failRead;
    void failReading(const QString &path, ReadFailure why);
    // Sources (as passed) whose copy fails, with the reason given.
    QHash<QString, QString> failCopy;
    QStringList copies; // "source -> target" of each copy asked for
};
