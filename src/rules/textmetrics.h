// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Widths of text in one font, in pixels, for laying a text out on one line. An
// implementation is used by one thread at a time.
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;

    // The advance of one character that is drawn on its own, without shaping.
    virtual double advance(char16_t c) = 0;
    // The width of a piece of text laid out as a whole, shaping included.
    virtual double width(const QString &text) = 0;
};
