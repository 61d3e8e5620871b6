// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

// How long a web form finds a text pasted into it. A browser's maxlength counts UTF-16
// code units, so a character beyond U+FFFF (most emoji) counts twice; and a paste turns
// each line break (CRLF, a lone CR, LF) into one unit: a line feed in a <textarea>, a
// space in an <input>. Measured with Debian's Chromium: "a😀bcdef" in a field of
// maxlength 6 keeps "a😀bcd", and "ab\r\ncd\r\nef" keeps "ab\ncd\n".
namespace FormLength {

// The units that maxlength counts in text.
qsizetype units(QStringView text);

} // namespace FormLength
