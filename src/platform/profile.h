// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// Stand-ins for the Windows profile (INI) functions, with their contract:
// sections and keys match without regard to case, blanks around keys and values are
// ignored, one pair of matching outer quotes is removed, the first of duplicated
// sections or keys wins, ';' starts a comment line, CRLF, LF and CR files all read.

// The value of key in section of the file at filePath, cut to size - 1 characters, or
// defaultValue (also cut) when the file, the section or the key is missing. A key that is
// present with an empty value gives the empty text.
QByteArray GetPrivateProfileStringA(const QByteArray &section, const QByteArray &key,
                                    const QByteArray &defaultValue, int size,
                                    const QString &filePath);

// Sets key in section to value. A missing file is created (LF line ends); a missing
// section is appended at the end of the file; a missing key goes right after the last key
// of its section; an existing value is replaced where it stands, keeping the key's
// spelling. Every other line stays byte for byte and the file keeps its line ends. The
// file is replaced atomically: on any failure the old file stays as it was and no
// temporary file is left. A file that could not be written in place (read-only, or not
// writable by this user) is a failure. Returns false on failure.
bool WritePrivateProfileStringA(const QByteArray &section, const QByteArray &key,
                                const QByteArray &value, const QString &filePath);
