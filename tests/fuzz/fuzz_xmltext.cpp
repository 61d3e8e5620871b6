// SPDX-License-Identifier: MIT
// XmlText on any bytes: decoded(), decodedLength() and formLength() agree on every text, read
// as UTF-8 and as one byte a character, and decoding changes exactly the texts it shortens
// or that hold a CR. Line ends follow XML's rule: decoding a text gives what decoding it
// with CRLF and lone CRs made LF gives, so a CR in the decoded text was written as a
// character reference.
//
// An input of at most 17 bytes that starts with the byte 0xFF is a pattern: the rest of it
// is repeated to 64 KiB, a long description, and counted and decoded so, one byte a
// character. A decoder whose work grows faster than the text (a search that starts again at
// every CDATA opening, say) runs past libFuzzer's per-input -timeout on such an input, where
// a linear one takes milliseconds. The long text gets only the checks that walk it once
// each (the others are made on the input as it stands), and only short patterns are
// repeated: walking 64 KiB under coverage tracing takes some 15 ms, a hundred times a
// short input, and the fuzzer should spend its time on the many short inputs.
#include "pad/formlength.h"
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

constexpr qsizetype LargeField = qsizetype(1) << 16;
constexpr qsizetype LongestPattern = 16;

// raw with each CRLF and each lone CR made LF, as an XML reader ends lines before it reads
// any markup.
QString withLineFeeds(const QString &raw)
{
    QString out = raw;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

// What holds for a field read as raw (from bytes, utf8 or one byte a character).
void checkField(const QByteArray &bytes, const QString &raw, bool utf8)
{
    const QString decoded = XmlText::decoded(raw);
    const qsizetype length = XmlText::decodedLength(bytes, utf8);
    check(length == codePoints(decoded));
    const qsizetype characters = XmlText::characters(bytes, utf8);
    check(characters == codePoints(raw));
    check(length <= characters);
    const bool hasCr = raw.contains(QLatin1Char('\r'));
    check((length < characters || hasCr) == (decoded != raw));
    check(XmlText::formLength(bytes, utf8) == FormLength::units(decoded));

    // The line-end rule comes before everything else, and only a reference gives a CR.
    if (hasCr) {
        const QString lineFeeds = withLineFeeds(raw);
        check(XmlText::decoded(lineFeeds) == decoded);
    }
    if (decoded.contains(QLatin1Char('\r')))
        check(decoded.count(QLatin1Char('\r')) <= raw.count(QStringLiteral("&#")));
}

void checkText(const QByteArray &bytes)
{
    // As a UTF-8 field: only valid UTF-8 is counted as UTF-8 (a file that is not is read as
    // Windows-1252).
    if (QByteArrayView(bytes).isValidUtf8())
        checkField(bytes, QString::fromUtf8(bytes), true);
    // One byte a character: Latin-1 stands in for Windows-1252 here, both one character a
    // byte and the same on every byte that an escape is made of.
    checkField(bytes, QString::fromLatin1(bytes), false);
}

// pattern repeated to LargeField: each count walks it once and agrees with the decoded text.
void checkLarge(const QByteArray &pattern)
{
    const QByteArray bytes = pattern.repeated(LargeField / pattern.size() + 1).left(LargeField);
    const QString decoded = XmlText::decoded(QString::fromLatin1(bytes));
    check(XmlText::decodedLength(bytes, false) == codePoints(decoded));
    check(XmlText::formLength(bytes, false) == FormLength::units(decoded));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.isEmpty() && uchar(bytes.front()) == 0xFF) {
        bytes.remove(0, 1);
        if (!bytes.isEmpty() && bytes.size() <= LongestPattern)
            checkLarge(bytes);
    }
    checkText(bytes);
    return 0;
}
