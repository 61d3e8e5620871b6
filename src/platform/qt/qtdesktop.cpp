// SPDX-License-Identifier: MIT
#include "platform/qt/qtdesktop.h"

#include "platform/appinfo.h"
#include "platform/files.h"
#include "platform/instanceguard.h"
#include "platform/shell.h"
#include "platform/twips.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

QtDesktop::QtDesktop(const FileLocations &locations) : m_locations(locations) {}

QtDesktop::~QtDesktop() = default;

void QtDesktop::messageBox(const QString &text, MessageStyle style, const QString &title)
{
    // Only MessageStyle::Critical gets the critical icon; any other style shows none. An empty
    // title falls back to AppInfo::Title.
    QMessageBox box(style == MessageStyle::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    title.isEmpty() ? AppInfo::Title : title, text, QMessageBox::Ok);
    // Outside text is shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    // With application modality and exec(), the call returns only once the box is dismissed, and
    // the program's other windows take no input meanwhile.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

OpenResult QtDesktop::shellOpen(const QString &verb, const QString &target,
                                const QString &directory)
{
    // openResultOf maps the numeric answer: 2 becomes NotFound, above 32 Opened, anything else
    // Failed. ShellExecuteA does not use the verb.
    return openResultOf(ShellExecuteA(verb, target, QString(), directory, SW_SHOWNORMAL));
}

QSizeF QtDesktop::screenSizeTwips() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the answer is an empty 0 by 0 size.
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    // At the default 96 DPI, a 1920-pixel width becomes 1920 × 15 = 28800 twips.
    return {Twips::fromPixels(size.width()), Twips::fromPixels(size.height())};
}

QList<QRectF> QtDesktop::screensTwips() const
{
    QList<QRectF> rects;
    // Screens are listed in QGuiApplication's order, at their places on the shared desktop, so a
    // screen left of another may have a negative x.
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect r = screen->geometry();
        rects.append({Twips::fromPixels(r.x()), Twips::fromPixels(r.y()),
                      Twips::fromPixels(r.width()), Twips::fromPixels(r.height())});
    }
    return rects;
}

bool QtDesktop::previousInstance()
{
    // The guard is made on the first call and then kept, so its lock lasts as long as the desktop
    // and later calls ask the same guard.
    if (!m_instanceGuard)
        m_instanceGuard = std::make_unique<InstanceGuard>(m_locations.settingsFolder);
    return m_instanceGuard->previousInstance();
}

bool QtDesktop::exists(const QString &path)
{
    // This and the file methods below pass straight to Files, with no change to argument or
    // answer.
    return Files::exists(path);
}

FileKind QtDesktop::fileKind(const QString &path)
{
    return Files::fileKind(path);
}

bool QtDesktop::makeFolder(const QString &path)
{
    return Files::makeFolder(path);
}

std::optional<QList<FileName>> QtDesktop::listFiles(const QString &folder, const QString &pattern)
{
    return Files::listFiles(folder, pattern);
}

ReadResult QtDesktop::readWholeFile(const QByteArray &path, qint64 maxSize)
{
    return Files::readWholeFile(path, maxSize);
}

CopyOutcome QtDesktop::copyToNewFile(const QString &source, const QString &target)
{
    return Files::copyToNewFile(source, target);
}

FileLocations QtDesktop::fileLocations() const
{
    return m_locations;
}

QString QtDesktop::currentDirectory() const
{
    return QDir::currentPath();
}
