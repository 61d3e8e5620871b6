// SPDX-License-Identifier: MIT
#include "pad/lengthlimit.h"

#include <iterator>

namespace LengthLimit {

int limitOf(int index)
{
    // Char_Desc_45 .. Char_Desc_2000, buttons 6 to 10 of the grab table.
    constexpr int First = 6;
    constexpr int Limits[] = {45, 80, 250, 450, 2000};
    if (index < First || index >= First + int(std::size(Limits)))
        return 0;
    return Limits[index - First];
}

qsizetype characters(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A well-formed surrogate pair is one character; a lone surrogate counts as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

qsizetype over(int index, QStringView decodedText)
{
    return over(index, characters(decodedText));
}

qsizetype over(int index, qsizetype decodedCharacters)
{
    const int limit = limitOf(index);
    return limit > 0 && decodedCharacters > limit ? decodedCharacters - limit : 0;
}

} // namespace LengthLimit
