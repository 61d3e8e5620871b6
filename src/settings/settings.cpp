// SPDX-License-Identifier: MIT
#include "settings/settings.h"

#include "rules/placement.h"
#include "platform/conversions.h"
#include "platform/filelocations.h"
#include "platform/logging.h"
#include "platform/profile.h"

#include <QByteArray>

namespace Settings {

namespace {

// Values arrive through a buffer of this size, so at most 7 characters of a stored value
// are read: the file format other copies of the tool expect.
constexpr int ValueBufferSize = 8;

const QByteArray SectionLeft = QByteArrayLiteral("Position Left");
const QByteArray SectionTop = QByteArrayLiteral("Position Top");
const QByteArray SectionFormStatus = QByteArrayLiteral("Form Status");
const QByteArray SectionDocking = QByteArrayLiteral("Docking Status");
const QByteArray KeyPadBar = QByteArrayLiteral("LocalPadsForm");
const QByteArray KeyClipBar = QByteArrayLiteral("ClipboardTextForm");
const QByteArray KeyClipVisible = QByteArrayLiteral("ClipboardTextFormVisible");
const QByteArray KeyDockForms = QByteArrayLiteral("DockForms");
const QByteArray SectionDescriptions = QByteArrayLiteral("Descriptions");
const QByteArray KeyLanguage = QByteArrayLiteral("Language");
// A language's name is one word of a PAD file's element; far more than any needs.
constexpr int LanguageBufferSize = 256;

QByteArray positionText(double twips)
{
    return SingleToText(static_cast<float>(twips));
}

QByteArray boolText(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

// A position row: the default is the bar's default place written as a position would be.
double readPosition(const ProfileAccess &profile, const QByteArray &section, const QByteArray &key,
                    double defaultTwips, const QString &iniPath)
{
    return Val(profile.read(section, key, positionText(defaultTwips), ValueBufferSize, iniPath));
}

// True when some part of the rectangle lies on one of the screens. NaN and infinite
// places compare false and so count as off screen.
bool onSomeScreen(const TwipsRect &bar, const QList<QRectF> &screens)
{
    for (const QRectF &screen : screens) {
        if (bar.left < screen.right() && bar.left + bar.width > screen.left() &&
            bar.top < screen.bottom() && bar.top + bar.height > screen.top())
            return true;
    }
    return false;
}

} // namespace

QString filePath(const QString &settingsFolder)
{
    return settingsFolder + u'/' + FileLocations::SettingsFileName;
}

ProfileAccess ProfileAccess::system()
{
    return {GetPrivateProfileStringA, writeProfileValues};
}

void RestoreSettings(BarPlacement &placement, const QString &iniPath, const ProfileAccess &profile)
{
    BarHost &host = placement.host();

    // Each position is applied at once, before the next row is read.
    double value =
        readPosition(profile, SectionLeft, KeyPadBar, placement.defaultPadLeft(), iniPath);
    host.movePadBar(value, host.padBar().top);
    value = readPosition(profile, SectionTop, KeyPadBar, placement.defaultPadTop(), iniPath);
    host.movePadBar(host.padBar().left, value);
    value = readPosition(profile, SectionLeft, KeyClipBar, placement.defaultClipLeft(), iniPath);
    host.moveClipboardBar(value, host.clipboardBar().top);
    value = readPosition(profile, SectionTop, KeyClipBar, placement.defaultClipTop(), iniPath);
    host.moveClipboardBar(host.clipboardBar().left, value);

    // A bar with neither title bar nor taskbar entry that stands wholly off every screen
    // (a monitor was removed since the last run) could never be reached again: it goes to
    // its default place. A bar partly in view stays where it was stored.
    const QList<QRectF> screens = host.screens();
    if (!onSomeScreen(host.padBar(), screens))
        host.movePadBar(placement.defaultPadLeft(), placement.defaultPadTop());
    if (!onSomeScreen(host.clipboardBar(), screens))
        host.moveClipboardBar(placement.defaultClipLeft(), placement.defaultClipTop());

    // A value that is neither a Boolean word nor a number reads as the row's default.
    const std::optional<bool> visible = BoolFromText(profile.read(
        SectionFormStatus, KeyClipVisible, QByteArrayLiteral("-1"), ValueBufferSize, iniPath));
    placement.setClipboardTextShown(visible.value_or(true));

    const std::optional<bool> dock = BoolFromText(profile.read(
        SectionDocking, KeyDockForms, QByteArrayLiteral("False"), ValueBufferSize, iniPath));
    placement.state.DockForms = dock.value_or(false);
    placement.ApplyDocking();
}

QString ReadDescriptionLanguage(const QString &iniPath)
{
    return ReadDescriptionLanguage(iniPath, ProfileAccess::system());
}

QString ReadDescriptionLanguage(const QString &iniPath, const ProfileAccess &profile)
{
    return QString::fromUtf8(
               profile.read(SectionDescriptions, KeyLanguage, {}, LanguageBufferSize, iniPath))
        .trimmed();
}

QList<ProfileValue> descriptionRows(const QString &language)
{
    if (language.isEmpty())
        return {};
    return {{SectionDescriptions, KeyLanguage, language.toUtf8()}};
}

QList<ProfileValue> rows(const BarPlacement &placement)
{
    const BarHost &host = placement.host();
    const PlacementState &state = placement.state;
    const TwipsRect pad = host.padBar();
    const TwipsRect clip = host.clipboardBar();

    // A tucked bar is stored at its home place; tucking itself is not kept.
    const QByteArray padLeft = state.LocalPadsTucked ? QByteArray::number(state.LocalPadsHomeLeft)
                                                     : positionText(pad.left);
    const QByteArray clipLeft = state.ClipboardTextTucked
                                    ? QByteArray::number(state.ClipboardTextHomeLeft)
                                    : positionText(clip.left);
    return {
        {SectionLeft, KeyPadBar, padLeft},
        {SectionTop, KeyPadBar, positionText(pad.top)},
        {SectionLeft, KeyClipBar, clipLeft},
        {SectionTop, KeyClipBar, positionText(clip.top)},
        {SectionFormStatus, KeyClipVisible, boolText(host.clipboardBarVisible())},
        {SectionDocking, KeyDockForms, boolText(state.DockForms)},
    };
}

bool writeRows(const QList<ProfileValue> &rows, const QString &iniPath,
               const ProfileAccess &profile)
{
    // The user is not told: the bars go on working, and the next save tries again. The log
    // says what failed.
    QString error;
    if (profile.write(rows, iniPath, &error))
        return true;
    qCWarning(lcSettings).noquote() << "could not save the settings to" << iniPath << "-" << error;
    return false;
}

bool SaveSettings(const BarPlacement &placement, const QString &iniPath,
                  const ProfileAccess &profile)
{
    return writeRows(rows(placement), iniPath, profile);
}

} // namespace Settings
