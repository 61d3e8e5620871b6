#include "pad/xmltext.h"

#include <optional>

namespace {

constexpr QStringView CdataOpen = u"<![CDATA[";
constexpr QStringView CdataClose = u"]]>";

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

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    return v < base ? v : -1;
}

// The character reference that starts at text[0] ('&', '#'), when it is well formed and
// names a character XML allows.
std::optional<Reference> numericReference(QStringView text)
{
    qsizetype i = 2;
    int base = 10;
    if (i < text.size() && text[i] == u'x') {
        base = 16;
        ++i;
    }
    const qsizetype firstDigit = i;
    char32_t value = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0)
            break;
        // Leading zeros are allowed in any number; past U+10FFFF only the end is sought.
        if (!tooLarge) {
            value = value * char32_t(base) + char32_t(d);
            tooLarge = value > 0x10FFFF;
        }
    }
    if (i == firstDigit || i >= text.size() || text[i] != u';')
        return std::nullopt;
    if (tooLarge || !isXmlChar(value))
        return std::nullopt;
    return Reference{value, i + 1};
}

std::optional<Reference> reference(QStringView text)
{
    if (text.size() >= 2 && text[1] == u'#')
        return numericReference(text);
    static constexpr struct
    {
        QStringView name;
        char32_t codePoint;
    } Predefined[] = {
        {u"&amp;", U'&'}, {u"&lt;", U'<'}, {u"&gt;", U'>'}, {u"&quot;", U'"'}, {u"&apos;", U'\''},
    };
    for (const auto &entity : Predefined) {
        if (text.startsWith(entity.name))
            return Reference{entity.codePoint, entity.name.size()};
    }
    return std::nullopt;
}

} // namespace

namespace XmlText {

QString decoded(QStringView raw)
{
    // Most fields hold neither escape: hand them back as they are.
    if (!raw.contains(u'&') && !raw.contains(CdataOpen))
        return raw.toString();

    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const QStringView rest = raw.sliced(i);
        if (rest.front() == u'&') {
            if (const std::optional<Reference> ref = reference(rest)) {
                const char32_t c = ref->codePoint;
                out.append(QStringView(QChar::fromUcs4(c)));
                i += ref->length;
                continue;
            }
        } else if (rest.front() == u'<' && rest.startsWith(CdataOpen)) {
            const qsizetype close = rest.indexOf(CdataClose, CdataOpen.size());
            if (close >= 0) {
                out.append(rest.sliced(CdataOpen.size(), close - CdataOpen.size()));
                i += close + CdataClose.size();
                continue;
            }
        }
        out.append(rest.front());
        ++i;
    }
    return out;
}

} // namespace XmlText
