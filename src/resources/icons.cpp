// SPDX-License-Identifier: MIT
#include "resources/icons.h"

#include "resources/arrows.h"
#include "resources/star.h"

QIcon starIcon()
{
    // Built from starPixmap, so the window icon and the grab cursor are the same picture.
    return QIcon(starPixmap());
}

QPixmap starPixmap()
{
    // The XPM is parsed anew on each call; nothing is cached.
    return QPixmap(star_xpm);
}

QPixmap leftHomePixmap()
{
    return QPixmap(leftHome_xpm);
}

QPixmap leftPixmap()
{
    return QPixmap(left_xpm);
}

QPixmap rightPixmap()
{
    return QPixmap(right_xpm);
}

QPixmap rightHomePixmap()
{
    return QPixmap(rightHome_xpm);
}
