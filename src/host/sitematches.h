// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringView>

// What the browser extension learned about each site's forms: which field goes into which
// control. Kept in Quillet's own folder, beside Quillet.ini, so that it outlives a browser
// profile, and written so that a person can read and edit it:
//
//   [example.org]
//   program_name=Program_Name
//   label:Short description=Char_Desc_80
//   newsletter=
//
// One section per site (its host name, lower case), one line per control: the key the
// extension derives from the control, then the field's id; an empty field means "leave this
// control alone". In a key, "%", "=" and control characters are written as %XX, and so are
// a leading "[", ";" or "#" and blanks at either end, which an INI reader would take for
// something else.
namespace SiteMatches {

inline const QString FileName = QStringLiteral("Site Matches.ini");
// The longest control key the extension sends.
inline constexpr qsizetype MaxControlLength = 200;

using Matches = QMap<QString, QString>;    // control key -> field id
using AllMatches = QMap<QString, Matches>; // site -> its matches

// Whether site is a host name as a page gives it, lower case: letters, digits, '.', '-',
// '_', and the ':' and brackets of an IPv6 address; 1 to 253 of them.
bool isValidSite(QStringView site);
// Whether control is a key the extension may send: 1 to MaxControlLength characters.
bool isValidControl(QStringView control);

// The file's text read back; lines that are neither a section nor "key=value" are left out,
// as are lines before the first section. A key given twice keeps its last value.
AllMatches parse(QByteArrayView text);
// The text of the file, UTF-8, sites and keys in sorted order.
QByteArray serialize(const AllMatches &matches);

QString escapeKey(QStringView key);
QString unescapeKey(QStringView written);

// The matches of site in the file at path; none when the file is missing or unreadable.
Matches read(const QString &path, const QString &site);
// Stores control=field for site in the file at path, by Files::saveFile; the other lines
// stay. Hosts that store at once take turns (a lock file beside it). False, with error
// set, when the file could not be read or written, or stayed locked.
bool store(const QString &path, const QString &site, const QString &control, const QString &field,
           QString *error);

} // namespace SiteMatches
