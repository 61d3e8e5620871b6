// SPDX-License-Identifier: MIT
#include "platform/filelocations.h"

#include "platform/appinfo.h"
#include "platform/files.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

const QString FileLocations::SettingsFileName = QStringLiteral("Quillet.ini");
const QString FileLocations::PadsFolderName = QStringLiteral("Local PADs");
const QString FileLocations::UserFolderName = QStringLiteral("Quillet");

namespace {

// A path as text, only when the text names the very same bytes again. A folder unpacked
// from a Windows archive can carry bytes that are not UTF-8 ("caf\xe9"); decoding them
// replaces those bytes, and the text would then name another, missing, folder.
QString spelled(const QByteArray &path)
{
    if (path.isEmpty())
        return {};
    const QString text = QFile::decodeName(path);
    return QFile::encodeName(text) == path ? text : QString();
}

// No separator at the end, except for the root itself.
QString withoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// A base folder of the user's: the XDG variable when it holds an absolute path (a relative
// one is to be ignored), else the default below the home folder.
QString userBase(const QByteArray &variable, const QByteArray &home, const QString &fallback)
{
    if (variable.startsWith('/'))
        return withoutTrailingSeparator(spelled(variable));
    const QString homeText = withoutTrailingSeparator(spelled(home));
    if (!homeText.startsWith(QLatin1Char('/')))
        return {};
    return (homeText == QLatin1String("/") ? QString() : homeText) + QLatin1Char('/') + fallback;
}

// The executable's real path, as bytes; empty when the system does not tell.
QByteArray executablePath()
{
    QByteArray exe(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", exe.data(), size_t(exe.size()));
    if (length <= 0 || length >= exe.size())
        return {};
    exe.truncate(length);
    return exe;
}

QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

// Makes folder and every missing parent, new ones with mode 0700.
bool makePath(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (native.isEmpty())
        return false;
    struct stat st;
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::vector<QByteArray> missing;
    QByteArray path = native;
    while (!path.isEmpty() && ::stat(path.constData(), &st) != 0) {
        missing.push_back(path);
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0)
            break;
        path.truncate(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileLocations FileLocations::portableIn(const QString &folder)
{
    FileLocations locations;
    locations.programFolder = folder;
    locations.settingsFolder = folder;
    locations.dataFolder = folder;
    locations.portable = true;
    return locations;
}

FileLocations FileLocations::decide(const Inputs &inputs)
{
    FileLocations locations;
    locations.programFolder = withoutTrailingSeparator(spelled(inputs.programFolder));
    if (!locations.programFolder.isEmpty() && !inputs.docFolderFromProgram.isEmpty()) {
        locations.docFolders.append(QDir::cleanPath(locations.programFolder + QLatin1Char('/') +
                                                    inputs.docFolderFromProgram));
    }
    if (!inputs.installedDocFolder.isEmpty() &&
        !locations.docFolders.contains(inputs.installedDocFolder))
        locations.docFolders.append(inputs.installedDocFolder);

    const QString &program = locations.programFolder;
    if (!program.isEmpty() && (Files::exists(joined(program, SettingsFileName)) ||
                               Files::exists(joined(program, PadsFolderName)))) {
        locations.settingsFolder = program;
        locations.dataFolder = program;
        locations.portable = true;
        return locations;
    }
    if (program.isEmpty() && !inputs.programFolder.isEmpty())
        qCWarning(lcPlatform) << "the program folder" << inputs.programFolder
                              << "is not valid text; using the user's folders";

    locations.settingsFolder = joined(configBase(inputs), UserFolderName);
    locations.dataFolder = joined(
        userBase(inputs.dataHome, inputs.home, QStringLiteral(".local/share")), UserFolderName);
    return locations;
}

FileLocations::Inputs FileLocations::systemInputs()
{
    Inputs inputs;
    const QByteArray exe = executablePath();
    const qsizetype slash = exe.lastIndexOf('/');
    if (slash >= 0)
        inputs.programFolder = slash == 0 ? QByteArray("/") : exe.left(slash);
    inputs.home = qgetenv("HOME");
    if (inputs.home.isEmpty()) {
        // No HOME (a service, say): the account's own home folder.
        if (const passwd *account = ::getpwuid(::getuid()))
            inputs.home = account->pw_dir;
    }
    inputs.configHome = qgetenv("XDG_CONFIG_HOME");
    inputs.dataHome = qgetenv("XDG_DATA_HOME");
    inputs.docFolderFromProgram = AppInfo::DocFolderFromProgram;
    inputs.installedDocFolder = AppInfo::InstalledDocFolder;
    return inputs;
}

QString FileLocations::configBase(const Inputs &inputs)
{
    return userBase(inputs.configHome, inputs.home, QStringLiteral(".config"));
}

QString FileLocations::programPath()
{
    return spelled(executablePath());
}

QString FileLocations::settingsFile() const
{
    return joined(settingsFolder, SettingsFileName);
}

QString FileLocations::padsFolder() const
{
    return joined(dataFolder, PadsFolderName);
}

bool FileLocations::makeUserFolders() const
{
    if (portable)
        return true;
    bool made = true;
    for (const QString &folder : {settingsFolder, dataFolder}) {
        if (!makePath(folder)) {
            qCWarning(lcPlatform) << "could not make the folder" << folder;
            made = false;
        }
    }
    return made;
}
