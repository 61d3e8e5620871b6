#pragma once

#include "platform/desktop.h"

#include <memory>

class InstanceGuard;

// The desktop seam over Qt: the system clipboard, modal message boxes, the shell's
// opener, the primary screen, the single-instance lock and the real file system.
// Create it after the QApplication; it sets the twips scale from the primary screen.
class QtDesktop : public Desktop
{
    Q_OBJECT

public:
    explicit QtDesktop(QObject *parent = nullptr);
    ~QtDesktop() override;

    bool clearClipboard() override;
    // Never nullopt: Qt hands back the empty text when the clipboard cannot be read.
    std::optional<QString> clipboardText() override;
    bool setClipboardText(const QString &text) override;
    bool clipboardNotifiesChanges() const override;

    void messageBox(const QString &text, int style, const QString &title = QString()) override;
    int shellExecute(const QString &verb, const QString &target, const QString &parameters,
                     const QString &directory, int showCommand) override;

    QSizeF screenSizeTwips() const override;
    QList<QRectF> screensTwips() const override;
    bool previousInstance() override;

    bool exists(const QString &path) override;
    int attributes(const QString &path) override;
    bool makeFolder(const QString &path) override;
    std::optional<QStringList> listFiles(const QString &folder, const QString &pattern) override;
    std::optional<QByteArray> readWholeFile(const QString &path) override;

    QString appTitle() const override;
    int versionMajor() const override;
    int versionMinor() const override;
    int versionRevision() const override;
    QString programFolder() const override;
    QString currentDirectory() const override;

private:
    std::unique_ptr<InstanceGuard> m_instanceGuard;
};
