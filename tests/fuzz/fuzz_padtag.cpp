// SPDX-License-Identifier: MIT
// The field lookup (GetPadTag) on any text and any tag name, against a plain reference: the
// text between the first "<t>" and the first "</t>", both found by a search from the start,
// with ASCII letters compared without regard to case. Also, on the same text, the counts of
// the grab buttons agree with the texts they count.
//
// Input: one byte n, then n bytes of the tag name (fewer when the input ends), then the text.
#include "pad/padfields.h"

#include "fuzzcheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using FuzzCheck::check;
using FuzzCheck::codePoints;

namespace {

std::string lowered(std::string s)
{
    for (char &c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

QByteArray referenceTag(const std::string &text, const std::string &tag)
{
    const std::string lower = lowered(text);
    const std::string t = lowered(tag);
    const std::string opening = "<" + t + ">";
    const std::string closing = "</" + t + ">";
    const size_t open = lower.find(opening);
    const size_t close = lower.find(closing);
    if (open == std::string::npos || close == std::string::npos)
        return {};
    const size_t from = open + opening.size();
    if (close < from)
        return {};
    return QByteArray(text.data() + from, qsizetype(close - from));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t tagSize = std::min<size_t>(data[0], size - 1);
    const std::string tag(reinterpret_cast<const char *>(data + 1), tagSize);
    const std::string text(reinterpret_cast<const char *>(data + 1 + tagSize), size - 1 - tagSize);

    PadFields pad;
    pad.setPadText(QByteArray(text.data(), qsizetype(text.size())));
    check(pad.GetPadTag(QByteArray(tag.data(), qsizetype(tag.size()))) == referenceTag(text, tag));

    // What a button copies, counted, is what its tooltip and limit mark count on the bytes.
    for (int i = 0; i < GrabCount; ++i) {
        check(pad.fieldLength(i) == codePoints(pad.fieldText(i, FieldForm::AsWritten)));
        check(pad.decodedLength(i) == codePoints(pad.fieldText(i, FieldForm::Decoded)));
    }
    return 0;
}
