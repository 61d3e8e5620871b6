// SPDX-License-Identifier: MIT
#include "platform/qt/qtfilewatcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// As an editor saves: the new text in a file of its own, renamed over the old one.
void replaceByRename(const QString &path, const QByteArray &bytes)
{
    const QString temp = path + QStringLiteral(".new~");
    writeBytes(temp, bytes);
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) ==
            0);
}

struct Watched
{
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("a.xml"));
    QtFileWatcher watcher;
    QSignalSpy changed{&watcher, &FileWatcher::fileChanged};

    Watched()
    {
        writeBytes(file, "first");
        watcher.watchFile(file);
    }

    // Waits until reports have settled once more than before, and the look at the file
    // that follows is done.
    void settleAfter(int before) const { QTRY_VERIFY(watcher.settledCount() > before); }
};

} // namespace

class TestQtFileWatcher : public QObject
{
    Q_OBJECT

private slots:
    void writtenInPlace();
    void replacedByRename();
    void goneThenBack();
    void otherFilesInTheFolder();
    void watchesOneFileAtATime();
};

void TestQtFileWatcher::writtenInPlace()
{
    Watched w;
    QCOMPARE(w.watcher.watchedFile(), w.file);
    writeBytes(w.file, "second, longer");
    QTRY_COMPARE(w.changed.size(), 1);
    writeBytes(w.file, "third, longer still");
    QTRY_COMPARE(w.changed.size(), 2);
}

void TestQtFileWatcher::replacedByRename()
{
    Watched w;
    // Written elsewhere first, so that the rename alone tells of the change.
    const QString elsewhere = w.dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    QVERIFY(QDir().mkdir(w.dir.filePath(QStringLiteral("watched"))));
    const QString file = w.dir.filePath(QStringLiteral("watched/a.xml"));
    writeBytes(file, "first");
    w.watcher.watchFile(file);
    writeBytes(elsewhere + QStringLiteral("/new.xml"), "renamed over from elsewhere");
    const int before = w.watcher.settledCount();
    QVERIFY(::rename(QFile::encodeName(elsewhere + QStringLiteral("/new.xml")).constData(),
                     QFile::encodeName(file).constData()) == 0);
    QTRY_COMPARE(w.changed.size(), 1);
    QVERIFY(w.watcher.settledCount() > before);
    w.watcher.watchFile(w.file);

    replaceByRename(w.file, "renamed over");
    QTRY_COMPARE(w.changed.size(), 2);
    // The watch moved to the new file: writing it in place is seen too.
    writeBytes(w.file, "then written in place");
    QTRY_COMPARE(w.changed.size(), 3);
    replaceByRename(w.file, "renamed over again");
    QTRY_COMPARE(w.changed.size(), 4);
}

void TestQtFileWatcher::goneThenBack()
{
    Watched w;
    const int before = w.watcher.settledCount();
    QVERIFY(QFile::remove(w.file));
    w.settleAfter(before);
    QCOMPARE(w.changed.size(), 0); // nothing to read: the last text stays

    writeBytes(w.file, "back again");
    QTRY_COMPARE(w.changed.size(), 1);
    writeBytes(w.file, "and written in place");
    QTRY_COMPARE(w.changed.size(), 2);
}

void TestQtFileWatcher::otherFilesInTheFolder()
{
    Watched w;
    int before = w.watcher.settledCount();
    const QString other = w.dir.filePath(QStringLiteral("b.xml"));
    writeBytes(other, "another file");
    w.settleAfter(before);
    before = w.watcher.settledCount();
    QVERIFY(QFile::remove(other));
    w.settleAfter(before);
    QCOMPARE(w.changed.size(), 0);
}

void TestQtFileWatcher::watchesOneFileAtATime()
{
    Watched w;
    const QString second = w.dir.filePath(QStringLiteral("b.xml"));
    writeBytes(second, "b");
    w.watcher.watchFile(second);
    QCOMPARE(w.watcher.watchedFile(), second);

    // Replaced by a rename, the file watched before changes the folder, which is still
    // watched, but reports nothing.
    const int before = w.watcher.settledCount();
    replaceByRename(w.file, "the file watched before");
    w.settleAfter(before);
    QCOMPARE(w.changed.size(), 0);
    writeBytes(second, "the file watched now");
    QTRY_COMPARE(w.changed.size(), 1);
}

QTEST_GUILESS_MAIN(TestQtFileWatcher)
#include "tst_qtfilewatcher.moc"
