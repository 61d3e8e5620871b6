// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// Tells when one file on disk changes, so that a loaded file can be read anew. A seam of
// its own, like the clipboard: tests drive it with a fake.
class FileWatcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~FileWatcher() override = default;

    // Watches the file at path from now on, in place of any file watched before.
    // fileChanged() follows each change: the file written in place, or replaced by another
    // (renamed over it, or deleted and made anew), once the writes have settled. Nothing
    // is reported while no regular file is at path.
    virtual void watchFile(const QString &path) = 0;
    // The path watched; empty when none.
    virtual QString watchedFile() const = 0;

signals:
    void fileChanged();
};
