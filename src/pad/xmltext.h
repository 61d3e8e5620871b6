// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The text of a PAD field as a web form should receive it. PAD files escape "&" and "<"
// (a company "Smith &amp; Sons"), and some wrap descriptions in CDATA sections; pasted as
// written, those reach the form as wrong text.
namespace XmlText {

// raw with the XML escapes undone: the five predefined entities (&amp; &lt; &gt; &quot;
// &apos;, names matched with case as XML does), decimal (&#65;) and hexadecimal (&#x41;,
// a small x as XML writes it) character references, and CDATA sections, whose content is
// taken as it stands up to the first "]]>". Everything else stays as written: other
// markup, other entity names, a bare "&", a reference without its ";" or with no digits,
// a CDATA section that is never closed, and a reference to a code point that XML does not
// allow in a document (0 and the other control characters but tab, line feed and carriage
// return; surrogates; U+FFFE and U+FFFF; anything beyond U+10FFFF), since a form that
// received such a character would drop it or refuse the text. Each escape is undone once:
// "&amp;amp;" gives "&amp;".
//
// Line ends are made what an XML reader makes them before anything else: CRLF and a lone CR
// become LF. A CR written as "&#13;" is a character reference and stays a CR.
QString decoded(QStringView raw);

// How many characters (code points) decoded() would give for a field's bytes (UTF-8, or
// one byte a character), counted without decoding them. Every escape is longer than the
// one character it stands for, a CDATA section's markers fall away and a CRLF becomes one
// LF, so decoding changes a text exactly when this is less than characters(raw, utf8) or
// raw holds a CR (a lone CR becomes LF without shortening the text).
qsizetype decodedLength(QByteArrayView raw, bool utf8);

// How long a web form finds decoded() of a field's bytes, counted without decoding them: the
// UTF-16 code units that maxlength counts, a line break of CR and LF counting once (see
// FormLength::units).
qsizetype formLength(QByteArrayView raw, bool utf8);

// How many characters (code points) the bytes hold as they stand: UTF-8 when utf8, else one
// byte a character (Windows-1252).
qsizetype characters(QByteArrayView bytes, bool utf8);

} // namespace XmlText
