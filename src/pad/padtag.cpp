// SPDX-License-Identifier: MIT
#include "pad/padtag.h"

#include <string.h>

namespace PadTag {

Span find(QByteArrayView lower, QByteArrayView tagName, qsizetype from, qsizetype to)
{
    // The field is the text between the first "<t>" and the first "</t>" of the range (t
    // folded to lower case), empty when either is missing or the closing tag does not
    // come after the opening one. Positions are not limited in size.
    //
    // Both tags end in "t>", so one pass over the occurrences of "t>" finds the first
    // opening tag (preceded by '<') and the first closing tag (preceded by "</") in
    // order, and stops as soon as the answer is known.
    QByteArray suffix = tagName.toByteArray().toLower();
    suffix.append('>');
    const qsizetype openLen = tagName.size() + 2; // "<t>"
    const char *h = lower.data();
    to = qMin(to, lower.size());

    qsizetype open = -1;  // place of the first "<t>"
    qsizetype close = -1; // place of the first "</t>"
    qsizetype at = from;
    while (at < to) {
        const void *hit =
            memmem(h + at, size_t(to - at), suffix.constData(), size_t(suffix.size()));
        if (!hit)
            break;
        const qsizetype k = static_cast<const char *>(hit) - h;
        if (open < 0 && k - 1 >= from && h[k - 1] == '<') {
            open = k - 1;
        } else if (k - 2 >= from && h[k - 1] == '/' && h[k - 2] == '<') {
            close = k - 2;
            break; // the first closing tag decides, whether or not an opening tag came first
        }
        at = k + 1;
    }
    if (open < 0 || close < 0)
        return {};
    const qsizetype s = open + openLen; // first byte after the opening tag
    if (close < s)
        return {};
    return {s, close - s, true};
}

bool hasEmptyElement(QByteArrayView lower, QByteArrayView tagName, qsizetype from, qsizetype to)
{
    QByteArray needle = tagName.toByteArray().toLower();
    needle.prepend('<');
    const char *h = lower.data();
    to = qMin(to, lower.size());
    qsizetype at = from;
    while (at < to) {
        const void *hit =
            memmem(h + at, size_t(to - at), needle.constData(), size_t(needle.size()));
        if (!hit)
            return false;
        // White space holds no '<', so the next search starts past what this one skipped.
        qsizetype j = static_cast<const char *>(hit) - h + needle.size();
        while (j < to && (h[j] == ' ' || h[j] == '\t' || h[j] == '\r' || h[j] == '\n'))
            ++j;
        if (j + 1 < to && h[j] == '/' && h[j + 1] == '>')
            return true;
        at = j;
    }
    return false;
}

} // namespace PadTag
