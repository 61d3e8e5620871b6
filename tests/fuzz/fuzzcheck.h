// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdlib>

// What the fuzz targets share: a failed check ends the run, which libFuzzer reports with the
// input that broke it.
namespace FuzzCheck {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Code points of text, a surrogate pair counting once and a lone surrogate once.
inline qsizetype codePoints(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return n;
}

} // namespace FuzzCheck
