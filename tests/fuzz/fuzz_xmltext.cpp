// SPDX-License-Identifier: MIT
// XmlText on any bytes: decoded() and decodedLength() agree on every text, read as UTF-8 and
// as one byte a character, and decoding shortens exactly the texts it changes.
//
// An input that starts with the byte 0xFF has the rest of it repeated to 32 KiB, a long
// description, and decoded so: a decoder whose work grows faster than the text
// (a search that starts again at every CDATA opening, say) runs past libFuzzer's per-input
// -timeout on such an input, where a linear one takes milliseconds.
#include "pad/xmltext.h"

#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using FuzzCheck::check;
using FuzzCheck::codePoints;

namespace {

constexpr qsizetype LargeField = qsizetype(1) << 15;

void checkText(const QByteArray &bytes)
{
    // As a UTF-8 field: only valid UTF-8 is counted as UTF-8 (a file that is not is read as
    // Windows-1252).
    if (QByteArrayView(bytes).isValidUtf8()) {
        const QString raw = QString::fromUtf8(bytes);
        const QString decoded = XmlText::decoded(raw);
        const qsizetype length = XmlText::decodedLength(bytes, true);
        check(length == codePoints(decoded));
        const qsizetype characters = XmlText::characters(bytes, true);
        check(characters == codePoints(raw));
        check(length <= characters);
        check((length < characters) == (decoded != raw));
    }
    // One byte a character: Latin-1 stands in for Windows-1252 here, both one character a
    // byte and the same on every byte that an escape is made of.
    const QString raw = QString::fromLatin1(bytes);
    const QString decoded = XmlText::decoded(raw);
    const qsizetype length = XmlText::decodedLength(bytes, false);
    check(length == codePoints(decoded));
    check(XmlText::characters(bytes, false) == bytes.size());
    check((length < bytes.size()) == (decoded != raw));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.isEmpty() && uchar(bytes.front()) == 0xFF) {
        bytes.remove(0, 1);
        if (bytes.isEmpty())
            return 0;
        bytes = bytes.repeated(LargeField / bytes.size() + 1).left(LargeField);
    }
    checkText(bytes);
    return 0;
}
