#pragma once

#include "platform/desktop.h"

#include <QList>
#include <QSet>

// A recording desktop for tests. Files and folders are the real ones (tests use
// temporary folders), with failures that can be injected per path; the clipboard lives
// in memory; message boxes and shell calls are recorded and never block or open
// anything.
class FakeDesktop : public Desktop
{
    Q_OBJECT

public:
    struct Message
    {
        QString text;
        int style;
        QString title; // as passed; empty means the application title
    };
    struct ShellCall
    {
        QString verb;
        QString target;
        QString parameters;
        QString directory;
        int showCommand;
    };

    explicit FakeDesktop(const QString &programFolder = QString(), QObject *parent = nullptr);

    // Clipboard.
    bool clearClipboard() override;
    std::optional<QString> clipboardText() override;
    bool setClipboardText(const QString &text) override;
    bool clipboardNotifiesChanges() const override { return notifiesChanges; }

    void messageBox(const QString &text, int style, const QString &title = QString()) override;
    int shellExecute(const QString &verb, const QString &target, const QString &parameters,
                     const QString &directory, int showCommand) override;

    QSizeF screenSizeTwips() const override { return screenTwips; }
    QList<QRectF> screensTwips() const override { return {QRectF(QPointF(0, 0), screenTwips)}; }
    bool previousInstance() override { return otherInstance; }

    bool exists(const QString &path) override;
    int attributes(const QString &path) override;
    bool makeFolder(const QString &path) override;
    std::optional<QStringList> listFiles(const QString &folder, const QString &pattern) override;
    std::optional<QByteArray> readWholeFile(const QString &path) override;

    QString appTitle() const override;
    int versionMajor() const override;
    int versionMinor() const override;
    int versionRevision() const override;
    QString programFolder() const override { return folder; }
    QString currentDirectory() const override { return currentDir; }

    // Sets the clipboard as another program would and tells listeners.
    void setClipboardFromOutside(const std::optional<QString> &text);

    // --- State and records ---
    QString folder;
    QString currentDir;
    QSizeF screenTwips{19200, 16200}; // 1280 x 1080 px at 96 DPI
    bool otherInstance = false;
    bool notifiesChanges = true;

    // The clipboard: nullopt when it holds no text at all (cleared, or a picture).
    std::optional<QString> clipboard;
    bool clipboardReadFails = false;
    bool clipboardWriteFails = false;
    bool clipboardClearFails = false;
    int clipboardReads = 0;
    QStringList clipboardLog; // "clear", "set:<text>"

    QList<Message> messages;
    QList<ShellCall> shellCalls;
    int shellResult = SeSuccess;

    // Paths (as passed) whose operation fails.
    QSet<QString> failMakeFolder;
    QSet<QString> failList;
    QSet<QString> failRead;
};
