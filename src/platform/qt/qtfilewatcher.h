// SPDX-License-Identifier: MIT
#pragma once

#include "platform/filewatcher.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <optional>
#include <sys/types.h>
#include <ctime>

// FileWatcher over QFileSystemWatcher (inotify on Linux): the kernel reports each change,
// and the program sleeps in between; nothing is polled.
//
// The file and its folder are both watched. An editor that saves by writing a new file and
// renaming it over the old one leaves a watch on the old file, which is gone; the folder's
// watch sees the new one come, and the file's watch is set again on it. Each report starts
// a short settling time, restarted by the next, so that a file written in several steps is
// read once, whole. The file is then reported only when it differs from what was last seen
// (another file, another size or another time of change), so that other files coming and
// going in the folder report nothing.
class QtFileWatcher : public FileWatcher
{
    Q_OBJECT

public:
    // The time a file must stay quiet before it is reported.
    static constexpr int SettleMs = 150;

    explicit QtFileWatcher(QObject *parent = nullptr);

    void watchFile(const QString &path) override;
    QString watchedFile() const override { return m_path; }

    // How many times reports have settled and the file was looked at, whether or not it
    // had changed: tests wait on it.
    int settledCount() const { return m_settledCount; }

private:
    // What tells one state of a file from another.
    struct Signature
    {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        bool operator==(const Signature &other) const;
    };
    static std::optional<Signature> signatureOf(const QString &path);
    void settled();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QString m_path;
    QString m_folder;
    std::optional<Signature> m_seen;
    int m_settledCount = 0;
};
