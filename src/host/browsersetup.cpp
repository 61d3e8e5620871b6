// SPDX-License-Identifier: MIT
#include "host/browsersetup.h"

#include "platform/files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The fields both browsers share; each manifest then adds its own list of the extensions allowed
// to start the host.
QJsonObject manifestBase(const QString &program)
{
    return QJsonObject{
        {QStringLiteral("name"), BrowserSetup::HostName},
        {QStringLiteral("description"),
         QStringLiteral("Quillet: the fields of the loaded PAD file")},
        {QStringLiteral("path"), program},
        {QStringLiteral("type"), QStringLiteral("stdio")},
    };
}

QByteArray text(const QJsonObject &manifest)
{
    // Indented, so that the files written for the user can be read.
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

// The path goes into written only after a successful save, so written names just the files
// actually saved.
bool write(const QString &path, const QByteArray &data, QStringList *written, QString *error)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *error = QStringLiteral("cannot make the folder ") + QFileInfo(path).path();
        return false;
    }
    if (!Files::saveFile(path, data, error))
        return false;
    written->append(path);
    return true;
}

} // namespace

namespace BrowserSetup {

QByteArray chromiumManifest(const QString &program)
{
    QJsonObject manifest = manifestBase(program);
    // Chromium allows callers by origin, an extension URL ending in a slash; Firefox by extension
    // id.
    manifest.insert(
        QStringLiteral("allowed_origins"),
        QJsonArray{QString(QStringLiteral("chrome-extension://") + ChromiumExtensionId + u'/')});
    return text(manifest);
}

QByteArray firefoxManifest(const QString &program)
{
    QJsonObject manifest = manifestBase(program);
    manifest.insert(QStringLiteral("allowed_extensions"), QJsonArray{FirefoxExtensionId});
    return text(manifest);
}

QString chromiumUserManifest(const QString &configBase)
{
    // Plain concatenation: a configBase ending in a slash gives a doubled slash in the path.
    return configBase + QStringLiteral("/chromium/NativeMessagingHosts/") + HostName +
           QStringLiteral(".json");
}

QString firefoxUserManifest(const QString &home)
{
    return home + QStringLiteral("/.mozilla/native-messaging-hosts/") + HostName +
           QStringLiteral(".json");
}

bool writeUserManifests(const QString &program, const QString &configBase, const QString &home,
                        QStringList *written, QString *error)
{
    // Checked before anything is written, so an empty or relative program path writes no file.
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
        *error = QStringLiteral("the program's own path is not known");
        return false;
    }
    // Either base missing stops the set-up before any folder is made.
    if (configBase.isEmpty() || home.isEmpty()) {
        *error = QStringLiteral("there is no home folder to write the browsers' files into");
        return false;
    }
    // The && stops at a failed Chromium save: the Firefox file is not written, error holds that
    // failure and written holds nothing.
    return write(chromiumUserManifest(configBase), chromiumManifest(program), written, error) &&
           write(firefoxUserManifest(home), firefoxManifest(program), written, error);
}

QString setUpMessage(const QStringList &written, const QString &extensionFolder)
{
    // The written paths go one per line, and %1 names extensionFolder once, in the loading
    // instructions.
    return QStringLiteral("Chromium and Firefox can now start Quillet for its extension:\n") +
           written.join(u'\n') +
           QStringLiteral("\n\nTo load the extension from %1:\n"
                          "Chromium: open chrome://extensions, turn on Developer mode, choose "
                          "\"Load unpacked\" and pick that folder.\n"
                          "Firefox: open about:debugging#/runtime/this-firefox, choose \"Load "
                          "Temporary Add-on...\" and pick manifest.json in that folder.")
               .arg(extensionFolder);
}

} // namespace BrowserSetup
