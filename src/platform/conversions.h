// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

// Number and text conversions of the settings file.

// The leading number of text: blanks, tabs and line feeds are skipped wherever they
// stand; an optional sign, digits, one optional point with digits, an optional exponent
// (E or D, optional sign); "&H" and "&O" read hexadecimal and octal digits. Reading stops
// at the first other character; no number at all gives 0.
double Val(QByteArrayView text);

// "True" / "False" in any case, or a number (0 false, anything else true). nullopt for
// anything else, the empty text included.
std::optional<bool> BoolFromText(QByteArrayView text);

// A single-precision number as text: at most 7 significant digits, no trailing zeros, no
// grouping, a point as separator ("795", "-120", "127.5", "1234.568").
QByteArray SingleToText(float value);

// Rounds to the nearest integer, halves to the even neighbour, saturating at the limits
// of 32 bits.
int32_t RoundHalfEven(double value);
