// SPDX-License-Identifier: MIT
#pragma once

// The pictures of the clipboard text bar's four arrow buttons: 11 x 11, two colours, blue
// glyphs on a transparent ground so the bar's background shows around them.
// clang-format off
static const char *const leftHome_xpm[] = {
    "11 11 2 1",
    ". c None",
    "# c #0000FF",
    "...........",
    "..#.....#..",
    "..#....##..",
    "..#...###..",
    "..#..####..",
    "..#.#####..",
    "..#..####..",
    "..#...###..",
    "..#....##..",
    "..#.....#..",
    "..........."
};

static const char *const left_xpm[] = {
    "11 11 2 1",
    ". c None",
    "# c #0000FF",
    "...........",
    ".......#...",
    "......##...",
    ".....###...",
    "....####...",
    "...#####...",
    "....####...",
    ".....###...",
    "......##...",
    ".......#...",
    "..........."
};

static const char *const right_xpm[] = {
    "11 11 2 1",
    ". c None",
    "# c #0000FF",
    "...........",
    "...#.......",
    "...##......",
    "...###.....",
    "...####....",
    "...#####...",
    "...####....",
    "...###.....",
    "...##......",
    "...#.......",
    "..........."
};

static const char *const rightHome_xpm[] = {
    "11 11 2 1",
    ". c None",
    "# c #0000FF",
    "...........",
    "..#.....#..",
    "..##....#..",
    "..###...#..",
    "..####..#..",
    "..#####.#..",
    "..####..#..",
    "..###...#..",
    "..##....#..",
    "..#.....#..",
    "..........."
};
// clang-format on
