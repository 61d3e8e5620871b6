// SPDX-License-Identifier: MIT
#include "pad/lengthlimit.h"

#include "pad/padfields.h"

namespace LengthLimit {

// Returns 0 for a negative index or one past the table, so such an index reads no row and has no
// limit.
int limitOf(int index)
{
    if (index < 0 || index >= GrabCount)
        return 0;
    return GrabTable[static_cast<size_t>(index)].limit;
}

qsizetype over(int index, qsizetype formLength)
{
    // Example: limit 45 and form length 50 give 5; a limit of 0 gives 0 whatever the length.
    const int limit = limitOf(index);
    return limit > 0 && formLength > limit ? formLength - limit : 0;
}

} // namespace LengthLimit
