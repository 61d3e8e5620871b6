// SPDX-License-Identifier: MIT
#include "platform/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

int digitValue(char c, int radix)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    return v < radix ? v : -1;
}

// strtod follows LC_NUMERIC, which Qt sets from the user's environment; the settings
// file always uses a point.
double parseCDouble(const std::string &text)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

struct Scan
{
    double value = 0;
    qsizetype consumed = 0; // characters that belong to the number
    bool any = false;       // at least one digit was read
};

// "&H" / "&O" followed by digits. Like the old BASIC, up to 16 bits the digits form a
// 16-bit integer and up to 32 bits a 32-bit one, so "&HFFFF" is -1 and "&H10000" is
// 65536; a trailing '&' asks for 32 bits ("&HFFFF&" is 65535). More than 32 bits gives 0.
Scan scanRadix(QByteArrayView s)
{
    Scan r;
    if (s.size() < 2 || s[0] != '&')
        return r;
    const char kind = upper(s[1]);
    const int radix = kind == 'H' ? 16 : kind == 'O' ? 8 : 0;
    if (radix == 0)
        return r;
    qsizetype i = 2;
    uint64_t acc = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s[i], radix);
        if (d < 0)
            break;
        r.any = true;
        acc = acc * radix + uint64_t(d);
        if (acc > 0xFFFFFFFFull) {
            overflow = true;
            acc = 0xFFFFFFFFull + 1;
        }
    }
    if (!r.any)
        return r;
    bool long32 = false;
    if (i < s.size() && s[i] == '&') {
        long32 = true;
        ++i;
    }
    r.consumed = i;
    if (overflow)
        r.value = 0;
    else if (!long32 && acc <= 0xFFFF)
        r.value = double(int16_t(uint16_t(acc)));
    else
        r.value = double(int32_t(uint32_t(acc)));
    return r;
}

// Sign, digits, point, digits, exponent (E or D), as far as they go.
Scan scanDecimal(QByteArrayView s)
{
    Scan r;
    std::string clean;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            clean += '-';
        ++i;
    }
    for (; i < s.size() && isDigit(s[i]); ++i) {
        clean += s[i];
        r.any = true;
    }
    if (i < s.size() && s[i] == '.') {
        clean += '.';
        ++i;
        for (; i < s.size() && isDigit(s[i]); ++i) {
            clean += s[i];
            r.any = true;
        }
    }
    if (!r.any)
        return r;
    r.consumed = i;
    if (i < s.size() && (upper(s[i]) == 'E' || upper(s[i]) == 'D')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        const qsizetype digitsStart = j;
        for (; j < s.size() && isDigit(s[j]); ++j)
            exponent += s[j];
        if (j > digitsStart) {
            clean += exponent;
            r.consumed = j;
        }
    }
    r.value = parseCDouble(clean);
    return r;
}

Scan scanNumber(QByteArrayView s)
{
    if (!s.isEmpty() && s[0] == '&')
        return scanRadix(s);
    return scanDecimal(s);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

double Val(QByteArrayView text)
{
    QByteArray packed;
    packed.reserve(text.size());
    for (char c : text) {
        if (!isBlank(c))
            packed.append(c);
    }
    const Scan r = scanNumber(packed);
    return r.any ? r.value : 0.0;
}

std::optional<bool> BoolFromText(QByteArrayView text)
{
    const QByteArrayView trimmed = text.trimmed();
    if (trimmed.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    const Scan r = scanNumber(trimmed);
    if (!r.any || r.consumed != trimmed.size())
        return std::nullopt;
    return r.value != 0.0;
}

QByteArray SingleToText(float value)
{
    // Not-a-number has no place on a screen; infinities become the largest finite value
    // so that a position read back stays on its side.
    if (std::isnan(value) || value == 0.0f)
        return QByteArrayLiteral("0");
    if (std::isinf(value))
        value = std::copysign(std::numeric_limits<float>::max(), value);

    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    QByteArray text(buffer, result.ptr - buffer);
    // Like the old BASIC, an exponent (below 1E-05 or from 1E+07 on) is written "1.5E+07".
    return text.toUpper();
}

int32_t RoundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    double rounded = lower;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0.0))
        rounded = lower + 1.0;
    if (rounded >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(rounded);
}
