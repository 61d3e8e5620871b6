// SPDX-License-Identifier: MIT
#pragma once

#include "platform/desktop.h"

#include <memory>

class InstanceGuard;

// The desktop seam over Qt: modal message boxes, the shell's opener, the screens, the
// single-instance lock and the real file system, with the file locations decided at
// start-up. Create it after the QApplication.
class QtDesktop : public Desktop
{
public:
    explicit QtDesktop(const FileLocations &locations);
    ~QtDesktop() override;
    QtDesktop(const QtDesktop &) = delete;
    QtDesktop &operator=(const QtDesktop &) = delete;

    void messageBox(const QString &text, MessageStyle style,
                    const QString &title = QString()) override;
    OpenResult shellOpen(const QString &verb, const QString &target,
                         const QString &directory) override;

    QSizeF screenSizeTwips() const override;
    QList<QRectF> screensTwips() const override;
    bool previousInstance() override;

    bool exists(const QString &path) override;
    FileKind fileKind(const QString &path) override;
    bool makeFolder(const QString &path) override;
    std::optional<QList<FileName>> listFiles(const QString &folder,
                                             const QString &pattern) override;
    ReadResult readWholeFile(const QByteArray &path, qint64 maxSize) override;
    CopyOutcome copyToNewFile(const QString &source, const QString &target) override;

    FileLocations fileLocations() const override;
    QString currentDirectory() const override;

private:
    FileLocations m_locations;
    std::unique_ptr<InstanceGuard> m_instanceGuard;
};
