// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The plain text search that finds a PAD field: no XML is parsed. Used for the whole file
// (GetPadTag) and for one language's block of descriptions.
namespace PadTag {

// Where the field tagName lies in lower[from, to) (lower: the text folded by
// QByteArray::toLower(), which lower-cases ASCII letters only, so every byte maps to one
// byte and a position in the folded copy is the same position in the original, whatever the
// file's encoding):
// the bytes between the first "<tagName>" and the first "</tagName>" of that range, tag
// names matched without regard to case. found is false when either tag is missing or the
// closing tag comes before the end of the opening one; then size is 0. One pass over the
// range.
struct Span
{
    qsizetype from = 0;
    qsizetype size = 0;
    bool found = false;
};
Span find(QByteArrayView lower, QByteArrayView tagName, qsizetype from, qsizetype to);
inline Span find(QByteArrayView lower, QByteArrayView tagName)
{
    return find(lower, tagName, 0, lower.size());
}

// Whether lower[from, to) holds the field written as one empty-element tag, "<tagName/>" or
// "<tagName />" (white space before the slash), which find() does not see: the field is
// there, and empty. One pass over the range.
bool hasEmptyElement(QByteArrayView lower, QByteArrayView tagName, qsizetype from, qsizetype to);

} // namespace PadTag
