/*
 * Serves the program's Desktop interface over Qt. The constructor fixes the twips scale from the
 * primary screen and forwards the Qt clipboard's change signal as clipboardChanged(). After that,
 * each method answers on its own by calling Qt, ShellExecuteA, InstanceGuard, Files or AppInfo.
 * The only state kept is the instance guard, made on the first previousInstance() call and held
 * for the desktop's life. Screen places and sizes go through Twips, so they depend on the scale
 * set in the constructor.
 */
#include "platform/qtdesktop.h"

#include "platform/appinfo.h"
#include "platform/files.h"
#include "platform/instanceguard.h"
#include "platform/shell.h"
#include "platform/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>

QtDesktop::QtDesktop(QObject *parent) : Desktop(parent)
{
    // The one place where the twips scale is taken from the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        Twips::setLogicalDpi(screen->logicalDotsPerInch());
    // Every dataChanged becomes clipboardChanged(); whether other programs' changes arrive at all
    // is what clipboardNotifiesChanges() reports.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &Desktop::clipboardChanged);
}

QtDesktop::~QtDesktop() = default;

bool QtDesktop::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

std::optional<QString> QtDesktop::clipboardText()
{
    // The optional always holds a value here.
    return QGuiApplication::clipboard()->text();
}

bool QtDesktop::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool QtDesktop::clipboardNotifiesChanges() const
{
    // xcb hears of other programs' clipboards through XFixes; offscreen has only the
    // program's own clipboard, whose every change Qt reports.
    const QString platform = QGuiApplication::platformName();
    // Any other platform name, wayland among them, answers false.
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

void QtDesktop::messageBox(const QString &text, int style, const QString &title)
{
    // Only MbCriticalStop gets the critical icon, and an empty title falls back to appTitle().
    QMessageBox box(style == MbCriticalStop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    title.isEmpty() ? appTitle() : title, text, QMessageBox::Ok);
    // Outside text is shown as written, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int QtDesktop::shellExecute(const QString &verb, const QString &target, const QString &parameters,
                            const QString &directory, int showCommand)
{
    // The raw answer is passed on: 2 for a missing local target, 31 when no opener started, 42 on
    // success.
    return ShellExecuteA(verb, target, parameters, directory, showCommand);
}

QSizeF QtDesktop::screenSizeTwips() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    return {Twips::fromPixels(size.width()), Twips::fromPixels(size.height())};
}

QList<QRectF> QtDesktop::screensTwips() const
{
    QList<QRectF> rects;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect r = screen->geometry();
        rects.append({Twips::fromPixels(r.x()), Twips::fromPixels(r.y()),
                      Twips::fromPixels(r.width()), Twips::fromPixels(r.height())});
    }
    return rects;
}

bool QtDesktop::previousInstance()
{
    if (!m_instanceGuard)
        m_instanceGuard = std::make_unique<InstanceGuard>(programFolder());
    return m_instanceGuard->previousInstance();
}

bool QtDesktop::exists(const QString &path)
{
    return Files::exists(path);
}

int QtDesktop::attributes(const QString &path)
{
    return Files::attributes(path);
}

bool QtDesktop::makeFolder(const QString &path)
{
    return Files::makeFolder(path);
}

std::optional<QStringList> QtDesktop::listFiles(const QString &folder, const QString &pattern)
{
    return Files::listFiles(folder, pattern);
}

std::optional<QByteArray> QtDesktop::readWholeFile(const QString &path)
{
    return Files::readWholeFile(path);
}

QString QtDesktop::appTitle() const
{
    return AppInfo::Title;
}

int QtDesktop::versionMajor() const
{
    return AppInfo::VersionMajor;
}

int QtDesktop::versionMinor() const
{
    return AppInfo::VersionMinor;
}

int QtDesktop::versionRevision() const
{
    return AppInfo::VersionRevision;
}

QString QtDesktop::programFolder() const
{
    // This is the executable's folder, not the current directory.
    return QCoreApplication::applicationDirPath();
}

QString QtDesktop::currentDirectory() const
{
    return QDir::currentPath();
}
