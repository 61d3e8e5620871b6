// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The user's autostart entry, which makes the desktop start Quillet at log-in:
// $XDG_CONFIG_HOME/autostart/<desktop id>.desktop (default ~/.config/autostart).
namespace Autostart {
// Where the entry goes for the user of this process; empty when there is no home folder.
QString entryPath();
// The entry that starts program (an absolute path).
QByteArray entryText(const QString &program);
// The value of the TryExec line, which lets a desktop skip an entry whose program is gone:
// program as a string of the file.
QString tryExecValue(const QString &program);
// One argument of an Exec line, quoted as desktop entries require, as it is written into
// the file.
QString execArgument(const QString &argument);

// Writes the entry for program, making the folders when missing; replaces an old entry
// whole, by the save of Files::saveFile. False with a reason in error when it could not be written.
bool enable(const QString &path, const QString &program, QString *error);
// Removes the entry; no entry is no error.
bool disable(const QString &path, QString *error);
} // namespace Autostart
