// SPDX-License-Identifier: MIT
#pragma once

#include "platform/filewatcher.h"

#include <QStringList>

// A file watcher for tests: records what it is asked to watch; a test reports a change by
// emitting fileChanged() itself.
class FakeFileWatcher : public FileWatcher
{
    Q_OBJECT

public:
    using FileWatcher::FileWatcher;

    void watchFile(const QString &path) override
    {
        m_path = path;
        watched.append(path);
    }
    QString watchedFile() const override { return m_path; }

    QStringList watched; // every path asked for, in order

private:
    QString m_path;
};
