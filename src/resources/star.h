// SPDX-License-Identifier: MIT
#pragma once

// The star icon: 32 x 32, a yellow five-pointed star outlined in red, on a transparent
// ground. Colours from the 16-colour palette.
// clang-format off
static const char *const star_xpm[] = {
    "32 32 3 1",
    ". c None",
    "r c #FF0000",
    "y c #FFFF00",
    "................................",
    "................................",
    "................................",
    "...............rr...............",
    "...............rr...............",
    "..............rrrr..............",
    "..............rrrr..............",
    "..............ryyr..............",
    ".............rryyrr.............",
    ".............ryyyyr.............",
    "............rryyyyrr............",
    "............ryyyyyyr............",
    "..rrrrrrrrrrryyyyyyrrrrrrrrrrr..",
    "..rrrrrryyyyyyyyyyyyyyyyrrrrrr..",
    "...rryyyyyyyyyyyyyyyyyyyyyyrr...",
    "....rrryyyyyyyyyyyyyyyyyyrrr....",
    "......rryyyyyyyyyyyyyyyyrr......",
    ".......rryyyyyyyyyyyyyyrr.......",
    "........rryyyyyyyyyyyyrr........",
    ".........rryyyyyyyyyyrr.........",
    ".........rryyyyyyyyyyrr.........",
    ".........ryyyyyyyyyyyyr.........",
    ".........ryyyyyyyyyyyyr.........",
    "........rryyyyyrryyyyyrr........",
    "........rryyyrrrrrryyyrr........",
    "........ryyyrr....rryyyr........",
    "........ryrrr......rrryr........",
    ".......rrrr..........rrrr.......",
    ".......rr..............rr.......",
    ".......r................r.......",
    "................................",
    "................................"
};
// clang-format on
