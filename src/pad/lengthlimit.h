// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

// The five description buttons stand for catalogue fields of a fixed length: a site that
// asks for a 45-character description refuses a longer one. The length that counts is that
// of the text the form receives, which is what a Shift+click copies (the field decoded),
// counted in Unicode code points, with nothing trimmed: a form gets the blanks and line
// breaks that a paste gives it, so a text that only fits once trimmed is marked.
namespace LengthLimit {

// The longest text that grab button index's field may hold in a form: 45, 80, 250, 450 and
// 2000 characters for the five descriptions; 0 for a button without a limit.
int limitOf(int index);

// Characters as a form counts them: one per Unicode code point, so a character beyond
// U+FFFF counts once although it takes two UTF-16 units.
qsizetype characters(QStringView text);

// How many characters decodedText is longer than button index's limit; 0 when it fits or
// the button has no limit.
qsizetype over(int index, QStringView decodedText);
// The same for a decoded text of that many characters.
qsizetype over(int index, qsizetype decodedCharacters);

} // namespace LengthLimit
