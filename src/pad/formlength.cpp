// SPDX-License-Identifier: MIT
#include "pad/formlength.h"

namespace FormLength {

qsizetype units(QStringView text)
{
    qsizetype n = text.size();
    // A CR followed by LF is one line break, one unit.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            --n;
    }
    return n;
}

} // namespace FormLength
