// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// The five description buttons stand for catalogue fields of a fixed length: a site that
// asks for a 45-character description refuses a longer one. The PAD format gives three more
// text fields a length, and the forms built on it keep to them: the company name and the
// program's name 40 characters, the requirements 100. (The keywords' 250 are a PAD check
// already, and the version's 15 are part of its pattern there.) The limits are the grab
// table's column (GrabRow::limit). The length that counts is that of the text the form
// receives, which is what a Shift+click copies (the field decoded), counted as a browser's
// maxlength counts it (UTF-16 units, a line break one unit; see FormLength and
// PadFields::formLength), with nothing trimmed: a form gets the blanks and line breaks that
// a paste gives it, so a text that only fits once trimmed is marked.
namespace LengthLimit {

// The longest text that grab button index's field may hold in a form; 0 for a button
// without a limit or an index outside the grab table.
int limitOf(int index);

// How many units a decoded text of that form length is longer than button index's limit;
// 0 when it fits or the button has no limit.
qsizetype over(int index, qsizetype formLength);

} // namespace LengthLimit
