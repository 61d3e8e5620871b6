// SPDX-License-Identifier: MIT
#include "pad/descriptionlanguages.h"

#include "pad/padtag.h"

#include <string.h>

#include <string_view>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The first place of word in text[from, to), or -1.
qsizetype indexIn(QByteArrayView text, qsizetype from, qsizetype to, std::string_view word)
{
    if (from >= to)
        return -1;
    const void *hit = memmem(text.data() + from, size_t(to - from), word.data(), word.size());
    return hit ? static_cast<const char *>(hit) - text.data() : -1;
}

bool startsAt(QByteArrayView text, qsizetype at, qsizetype to, std::string_view word)
{
    return to - at >= qsizetype(word.size()) &&
           memcmp(text.data() + at, word.data(), word.size()) == 0;
}

// Whether text[from, to) holds an element named keywords or char_desc_ followed by
// anything: its opening tag, with or without attributes, or an empty element.
bool holdsDescription(QByteArrayView lower, qsizetype from, qsizetype to)
{
    for (qsizetype at = from; at < to; ++at) {
        const void *hit = memchr(lower.data() + at, '<', size_t(to - at));
        if (!hit)
            return false;
        at = static_cast<const char *>(hit) - lower.data();
        if (startsAt(lower, at, to, "<char_desc_"))
            return true;
        if (startsAt(lower, at, to, "<keywords")) {
            const qsizetype after = at + qsizetype(std::string_view("<keywords").size());
            if (after < to && (lower[after] == '>' || lower[after] == '/' || isBlank(lower[after])))
                return true;
        }
    }
    return false;
}

} // namespace

QList<DescriptionLanguage> findDescriptionLanguages(QByteArrayView lower)
{
    QList<DescriptionLanguage> languages;
    const PadTag::Span descriptions = PadTag::find(lower, "program_descriptions");
    if (!descriptions.found)
        return languages;
    const qsizetype to = descriptions.from + descriptions.size;

    // Each step moves past what it has read, and a block is read once for its name, once
    // for its closing tag and once for its descriptions: the walk is linear.
    qsizetype at = descriptions.from;
    while (at < to) {
        at = indexIn(lower, at, to, "<");
        if (at < 0)
            break;
        // Markup between the blocks that is no element.
        std::string_view skipTo;
        if (startsAt(lower, at, to, "<!--"))
            skipTo = "-->";
        else if (startsAt(lower, at, to, "<![cdata["))
            skipTo = "]]>";
        else if (startsAt(lower, at, to, "<?"))
            skipTo = "?>";
        else if (startsAt(lower, at, to, "<!") || startsAt(lower, at, to, "</"))
            skipTo = ">";
        if (!skipTo.empty()) {
            const qsizetype end = indexIn(lower, at + 2, to, skipTo);
            if (end < 0)
                break;
            at = end + qsizetype(skipTo.size());
            continue;
        }

        const qsizetype nameFrom = at + 1;
        qsizetype nameEnd = nameFrom;
        while (nameEnd < to && !isBlank(lower[nameEnd]) && lower[nameEnd] != '>' &&
               lower[nameEnd] != '/' && lower[nameEnd] != '<')
            ++nameEnd;
        const qsizetype tagEnd = indexIn(lower, nameEnd, to, ">");
        if (nameEnd == nameFrom || tagEnd < 0) {
            at = nameFrom;
            continue;
        }
        if (lower[tagEnd - 1] == '/') {
            at = tagEnd + 1; // an empty element holds nothing
            continue;
        }

        const qsizetype contentFrom = tagEnd + 1;
        QByteArray closing = "</" + lower.sliced(nameFrom, nameEnd - nameFrom).toByteArray();
        closing.append('>');
        const qsizetype close = indexIn(
            lower, contentFrom, to, std::string_view(closing.constData(), size_t(closing.size())));
        const qsizetype contentTo = close < 0 ? to : close;
        if (holdsDescription(lower, contentFrom, contentTo))
            languages.append({nameFrom, nameEnd - nameFrom, contentFrom, contentTo});
        if (close < 0)
            break;
        at = close + closing.size();
    }
    return languages;
}
