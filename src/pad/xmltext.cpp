// SPDX-License-Identifier: MIT
#include "pad/xmltext.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The walk below reads a field as UTF-16 text or as its bytes (UTF-8 or Windows-1252):
// escapes are ASCII, the same in every one of them.
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
char16_t unitAt(QByteArrayView bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// Whether text at i starts with the ASCII text word.
template <typename View> bool startsWithAt(View text, qsizetype i, std::string_view word)
{
    if (text.size() - i < qsizetype(word.size()))
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        if (unitAt(text, i + qsizetype(k)) != char16_t(word[k]))
            return false;
    }
    return true;
}

template <typename View> qsizetype indexOfAt(View text, qsizetype from, std::string_view word)
{
    for (qsizetype i = from; i + qsizetype(word.size()) <= text.size(); ++i) {
        if (startsWithAt(text, i, word))
            return i;
    }
    return -1;
}

constexpr std::string_view CdataOpen = "<![CDATA[";
constexpr std::string_view CdataClose = "]]>";

struct Reference
{
    char32_t codePoint;
    qsizetype length; // from the '&' to the ';', both included
};

// A character that an XML 1.0 document may hold.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

int digitValue(char16_t u, int base)
{
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

// The character reference that starts at text[at] ('&', '#'), when it is well formed and
// names a character XML allows.
template <typename View> std::optional<Reference> numericReference(View text, qsizetype at)
{
    qsizetype i = at + 2;
    int base = 10;
    if (i < text.size() && unitAt(text, i) == u'x') {
        base = 16;
        ++i;
    }
    const qsizetype firstDigit = i;
    char32_t value = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(unitAt(text, i), base);
        if (d < 0)
            break;
        // Leading zeros are allowed in any number; past U+10FFFF only the end is sought.
        if (!tooLarge) {
            value = value * char32_t(base) + char32_t(d);
            tooLarge = value > 0x10FFFF;
        }
    }
    if (i == firstDigit || i >= text.size() || unitAt(text, i) != u';')
        return std::nullopt;
    if (tooLarge || !isXmlChar(value))
        return std::nullopt;
    return Reference{value, i + 1 - at};
}

// The escape that starts at text[at], an '&'.
template <typename View> std::optional<Reference> reference(View text, qsizetype at)
{
    if (at + 1 < text.size() && unitAt(text, at + 1) == u'#')
        return numericReference(text, at);
    static constexpr struct
    {
        std::string_view name;
        char32_t codePoint;
    } Predefined[] = {
        {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}, {"&apos;", U'\''},
    };
    for (const auto &entity : Predefined) {
        if (startsWithAt(text, at, entity.name))
            return Reference{entity.codePoint, qsizetype(entity.name.size())};
    }
    return std::nullopt;
}

// Walks raw once, telling sink what the decoded text is made of: runs of raw left as they
// stand (sink.kept(from, to)) and characters that stand for an escape (sink.character(c)).
// The work is linear in the size of raw, whatever it holds: every character is looked at a
// bounded number of times.
template <typename View, typename Sink> void walk(View raw, Sink &sink)
{
    qsizetype kept = 0; // where the run of raw not yet handed on starts
    qsizetype i = 0;
    // Once a CDATA section is found unclosed, no "]]>" follows it, so no later opening can
    // close either: searching again after each of them would read the rest of the text once
    // per opening.
    bool closeMayFollow = true;
    while (i < raw.size()) {
        const char16_t u = unitAt(raw, i);
        if (u == u'&') {
            if (const std::optional<Reference> ref = reference(raw, i)) {
                sink.kept(kept, i);
                sink.character(ref->codePoint);
                i += ref->length;
                kept = i;
                continue;
            }
        } else if (u == u'<' && closeMayFollow && startsWithAt(raw, i, CdataOpen)) {
            const qsizetype content = i + qsizetype(CdataOpen.size());
            const qsizetype close = indexOfAt(raw, content, CdataClose);
            if (close >= 0) {
                sink.kept(kept, i);
                sink.kept(content, close);
                i = close + qsizetype(CdataClose.size());
                kept = i;
                continue;
            }
            closeMayFollow = false;
        }
        ++i;
    }
    sink.kept(kept, raw.size());
}

// text with each CRLF and each lone CR made one LF, in one pass.
QString withLineFeeds(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                continue; // the LF that follows stands for both
            dst[n++] = u'\n';
        } else {
            dst[n++] = text[i];
        }
    }
    out.truncate(n);
    return out;
}

// How many CRLF pairs bytes hold: each becomes one LF.
qsizetype lineBreakPairs(QByteArrayView bytes)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++n;
    }
    return n;
}

// The UTF-16 units of bytes as they stand: a UTF-8 character of four bytes (beyond U+FFFF)
// takes two; a Windows-1252 byte one.
qsizetype utf16Units(QByteArrayView bytes, bool utf8)
{
    if (!utf8)
        return bytes.size();
    qsizetype n = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

namespace XmlText {

QString decoded(QStringView raw)
{
    // An XML reader ends lines with LF before it reads any markup. Neither CR nor LF is
    // part of an escape, so the escapes stay where they were.
    QString lineEnds;
    if (raw.contains(u'\r')) {
        lineEnds = withLineFeeds(raw);
        raw = lineEnds;
    }
    // Most fields hold neither escape: hand them back as they are.
    if (!raw.contains(u'&') && !raw.contains(u"<![CDATA["))
        return raw.toString();
    struct Builder
    {
        QStringView raw;
        QString out;
        void kept(qsizetype from, qsizetype to) { out.append(raw.sliced(from, to - from)); }
        void character(char32_t c) { out.append(QStringView(QChar::fromUcs4(c))); }
    } builder{raw, QString()};
    builder.out.reserve(raw.size());
    walk(raw, builder);
    return builder.out;
}

qsizetype characters(QByteArrayView bytes, bool utf8)
{
    if (!utf8)
        return bytes.size(); // one character a byte
    // Each UTF-8 character begins with a byte that is not a continuation byte (10xxxxxx).
    return std::count_if(bytes.begin(), bytes.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

qsizetype decodedLength(QByteArrayView raw, bool utf8)
{
    struct Counter
    {
        QByteArrayView raw;
        bool utf8;
        qsizetype n = 0;
        void kept(qsizetype from, qsizetype to)
        {
            const QByteArrayView run = raw.sliced(from, to - from);
            n += characters(run, utf8) - lineBreakPairs(run);
        }
        void character(char32_t) { ++n; }
    } counter{raw, utf8};
    walk(raw, counter);
    return counter.n;
}

qsizetype formLength(QByteArrayView raw, bool utf8)
{
    struct Counter
    {
        QByteArrayView raw;
        bool utf8;
        qsizetype n = 0;
        bool afterCr = false; // the last character was a CR written as a reference
        void kept(qsizetype from, qsizetype to)
        {
            if (from == to)
                return;
            const QByteArrayView run = raw.sliced(from, to - from);
            n += utf16Units(run, utf8) - lineBreakPairs(run);
            // The run starts with a line break, which follows that CR: a form counts the
            // pair once.
            if (afterCr && (run.front() == '\n' || run.front() == '\r'))
                --n;
            afterCr = false;
        }
        void character(char32_t c)
        {
            if (!(afterCr && c == U'\n'))
                n += c > 0xFFFF ? 2 : 1;
            afterCr = c == U'\r';
        }
    } counter{raw, utf8};
    walk(raw, counter);
    return counter.n;
}
} // namespace XmlText
