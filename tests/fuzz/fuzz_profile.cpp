// SPDX-License-Identifier: MIT
// The INI reader and writer on any file: reading any key of any bytes never fails, and a
// write that succeeds is read back as written: each value, its blanks trimmed and one pair of
// outer quotes removed, under its section and key matched without regard to case. Values
// written in one batch, and a value written over the same key later in the batch, behave as
// the same writes one after another.
//
// Input (through FuzzedDataProvider): the file's bytes, then up to three values of section,
// key and value. The file lives in a folder of its own under TMPDIR (default /tmp).
#include "platform/profile.h"

#include "fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

using FuzzCheck::check;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArray trimmed(QByteArray s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

QByteArray lowered(const QByteArray &s)
{
    QByteArray out = s;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

QByteArray unquoted(const QByteArray &value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

constexpr int ReadSize = 1 << 20; // more than any input holds

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillet-fuzz-profile-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    const QString path = dir.filePath(QStringLiteral("Quillet.ini"));

    FuzzedDataProvider in(data, size);
    const QByteArray file = bytes(in.ConsumeRandomLengthString(4096));
    QList<ProfileValue> values;
    const int count = in.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < count; ++i) {
        ProfileValue v;
        v.section = bytes(in.ConsumeRandomLengthString(24));
        v.key = bytes(in.ConsumeRandomLengthString(24));
        v.value = bytes(in.ConsumeRandomLengthString(64));
        values.append(v);
    }

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        std::abort();
    out.close();

    // Any section and key of any file: no crash, and a missing one gives the default.
    for (const ProfileValue &v : values) {
        const QByteArray read = GetPrivateProfileStringA(v.section, v.key, "\x01", ReadSize, path);
        (void)read;
    }

    const bool written = writeProfileValues(values, path);
    if (!written)
        return 0;
    // In a UTF-16 file, text reaches the callers as UTF-8: only UTF-8 names and values can
    // come back as they went in.
    const bool utf16 = file.startsWith("\xff\xfe") || file.startsWith("\xfe\xff");
    std::map<std::pair<QByteArray, QByteArray>, QByteArray> expected; // the last write wins
    for (const ProfileValue &v : values) {
        if (utf16 &&
            !(QByteArrayView(v.section).isValidUtf8() && QByteArrayView(v.key).isValidUtf8() &&
              QByteArrayView(v.value).isValidUtf8()))
            return 0;
        expected[{lowered(trimmed(v.section)), lowered(trimmed(v.key))}] =
            unquoted(trimmed(v.value));
    }
    for (const ProfileValue &v : values) {
        const QByteArray read = GetPrivateProfileStringA(v.section, v.key, "", ReadSize, path);
        check(read == expected.at({lowered(trimmed(v.section)), lowered(trimmed(v.key))}));
    }
    return 0;
}
