// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The host manifests that tell Chromium and Firefox how to start Quillet as the native
// messaging host of its extension, and the user's own copies of them that "Set Up
// Browsers..." writes for a program that no package installed.
namespace BrowserSetup {

inline const QString HostName = QStringLiteral("org.example.quillet");
// The unpacked extension's id, fixed by the public key in its manifest.
inline const QString ChromiumExtensionId = QStringLiteral("nilnchcinhiicelpopihlghdcphpcafh");
inline const QString FirefoxExtensionId = QStringLiteral("quillet@example.org");

// The manifests naming program (an absolute path): browsers pass no arguments of a
// manifest's choosing, so the program knows the host mode by the caller they pass.
QByteArray chromiumManifest(const QString &program);
QByteArray firefoxManifest(const QString &program);

// Where the user's own manifests go: configBase/chromium/NativeMessagingHosts (configBase is
// $XDG_CONFIG_HOME or ~/.config, as Chromium reads it) and home/.mozilla/native-messaging-hosts.
QString chromiumUserManifest(const QString &configBase);
QString firefoxUserManifest(const QString &home);

// Writes both user manifests for program (with Files::saveFile, making their folders).
// written gets each file written; false, with error set, at the first failure.
bool writeUserManifests(const QString &program, const QString &configBase, const QString &home,
                        QStringList *written, QString *error);

// What the user reads after the set-up: the manifests written, and how to load the
// extension from extensionFolder into each browser.
QString setUpMessage(const QStringList &written, const QString &extensionFolder);

} // namespace BrowserSetup
