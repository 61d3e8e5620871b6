// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Stand-ins for the Windows profile (INI) functions, with their contract:
// sections and keys match without regard to case, blanks around keys and values are
// ignored, one pair of matching outer quotes is removed, the first of duplicated
// sections or keys wins, ';' starts a comment line, CRLF, LF and CR files all read.
//
// A file that starts with a UTF-16 byte-order mark (little or big endian) is read as
// UTF-16 and written back in UTF-16 with the same mark; its text reaches the callers as
// UTF-8 bytes. Any other file is 8-bit text, kept byte for byte.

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

// The keys of the first section of that name, in the file's order and spelling; a key that
// comes twice is listed once, where it comes first (the first one is the one that is read).
// Empty when the file or the section is missing. Like GetPrivateProfileStringA with no key
// on the desktop it stands in for.
QList<QByteArray> profileSectionKeys(const QByteArray &section, const QString &filePath);

// One value for writeProfileValues.
struct ProfileValue
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
    // Instead of setting the key, removes its lines from the section (nothing when it is
    // missing).
    bool remove = false;
    bool operator==(const ProfileValue &) const = default;
};

// Sets each value in turn exactly as WritePrivateProfileStringA would, but reads the file
// once and replaces it once, so that a crash leaves either all of the values old or all of
// them new. When one of the sections or keys could not be found again (see
// WritePrivateProfileStringA) nothing is written. A file that would come out the same is
// not rewritten. Each write also removes what killed writes left beside the file: our own
// temporary files that no writer holds any more and that are older than a few seconds.
// Returns false on failure; error, when given, then says what failed.
bool writeProfileValues(const QList<ProfileValue> &values, const QString &filePath,
                        QString *error = nullptr);
