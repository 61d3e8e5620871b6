// SPDX-License-Identifier: MIT
#include "pad/formlength.h"
#include "pad/xmltext.h"

#include <QTest>

class TestXmlText : public QObject
{
    Q_OBJECT

private slots:
    void decoded_data();
    void decoded();
};

void TestXmlText::decoded_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char *name, const QString &raw, const QString &expected) {
        QTest::newRow(name) << raw << expected;
    };

    // The five predefined entities, names matched with case as XML does.
    row("amp", u"Smith &amp; Sons"_qs, u"Smith & Sons"_qs);
    row("lt", u"a &lt;b&gt; c"_qs, u"a <b> c"_qs);
    row("quot", u"say &quot;hi&quot;"_qs, u"say \"hi\""_qs);
    row("apos", u"it&apos;s"_qs, u"it's"_qs);
    row("all five in a row", u"&amp;&lt;&gt;&quot;&apos;"_qs, u"&<>\"'"_qs);
    row("entity name in capitals", u"&AMP; &Lt;"_qs, u"&AMP; &Lt;"_qs);
    row("undone once", u"&amp;amp; &amp;#65;"_qs, u"&amp; &#65;"_qs);
    row("query string", u"https://x.org/get?a=1&amp;b=2"_qs, u"https://x.org/get?a=1&b=2"_qs);

    // Character references, decimal and hexadecimal.
    row("decimal", u"&#65;&#252;"_qs, u"A\u00FC"_qs);
    row("decimal, leading zeros", u"&#0000065;"_qs, u"A"_qs);
    row("hexadecimal, either case of digits", u"&#x41;&#xfc;&#xFC;"_qs, u"A\u00FC\u00FC"_qs);
    row("beyond U+FFFF", u"pen &#x1F58B; &#128395;"_qs, u"pen \U0001F58B \U0001F58B"_qs);
    row("last code point", u"&#x10FFFF;"_qs, u"\U0010FFFF"_qs);
    row("tab, line feed, carriage return", u"&#9;&#10;&#xD;"_qs, u"\t\n\r"_qs);
    row("replacement character", u"&#xFFFD;"_qs, u"\uFFFD"_qs);
    row("capital X is not XML's", u"&#X41;"_qs, u"&#X41;"_qs);

    // References that stay as written: malformed, or to a character XML does not allow.
    row("beyond U+10FFFF, hexadecimal", u"&#x110000;"_qs, u"&#x110000;"_qs);
    row("beyond U+10FFFF, decimal", u"&#1114112;"_qs, u"&#1114112;"_qs);
    row("far beyond, would overflow", u"&#99999999999999999999999;"_qs,
        u"&#99999999999999999999999;"_qs);
    row("zero", u"&#0;&#x0;"_qs, u"&#0;&#x0;"_qs);
    row("control character", u"&#1;&#x1B;&#127;"_qs, u"&#1;&#x1B;\u007F"_qs);
    row("last control character", u"&#31;&#x1F;"_qs, u"&#31;&#x1F;"_qs);
    row("space, the first after the controls", u"a&#32;b&#x20;c"_qs, u"a b c"_qs);
    row("surrogates", u"&#xD800;&#xDFFF;&#55357;"_qs, u"&#xD800;&#xDFFF;&#55357;"_qs);
    row("U+FFFE and U+FFFF", u"&#xFFFE;&#65535;"_qs, u"&#xFFFE;&#65535;"_qs);
    row("no semicolon", u"&#65 and &amp and &#x41"_qs, u"&#65 and &amp and &#x41"_qs);
    row("no digits", u"&#; &#x; &#xG;"_qs, u"&#; &#x; &#xG;"_qs);
    row("letter among the digits", u"&#6a5;"_qs, u"&#6a5;"_qs);
    row("bare ampersand", u"Tom & Jerry &"_qs, u"Tom & Jerry &"_qs);
    row("empty name", u"&;"_qs, u"&;"_qs);
    row("other entity", u"caf&eacute;&nbsp;"_qs, u"caf&eacute;&nbsp;"_qs);
    row("the good after the bad", u"&#xZZ;&amp;"_qs, u"&#xZZ;&"_qs);

    // CDATA sections: unwrapped, their content taken as it stands.
    row("CDATA", u"<![CDATA[Quillet copies fields.]]>"_qs, u"Quillet copies fields."_qs);
    row("CDATA with an entity inside", u"<![CDATA[Smith &amp; Sons]]>"_qs, u"Smith &amp; Sons"_qs);
    row("CDATA with markup inside", u"<![CDATA[a <b>bold</b> word]]>"_qs, u"a <b>bold</b> word"_qs);
    row("text around CDATA", u"&lt;<![CDATA[&lt;]]>&gt;"_qs, u"<&lt;>"_qs);
    row("two sections", u"<![CDATA[one]]> &amp; <![CDATA[two]]>"_qs, u"one & two"_qs);
    row("nested-looking CDATA", u"<![CDATA[a<![CDATA[b]]>c]]>"_qs, u"a<![CDATA[bc]]>"_qs);
    row("empty CDATA", u"x<![CDATA[]]>y"_qs, u"xy"_qs);
    row("CDATA over lines", u"<![CDATA[line one\r\nline two]]>"_qs, u"line one\nline two"_qs);
    row("CDATA never closed", u"<![CDATA[open &amp; on"_qs, u"<![CDATA[open & on"_qs);
    row("CDATA in small letters", u"<![cdata[x]]>"_qs, u"<![cdata[x]]>"_qs);
    row("closing mark alone", u"a ]]> b"_qs, u"a ]]> b"_qs);

    // Everything else stays as written.
    row("plain text", u"Quillet 1.0"_qs, u"Quillet 1.0"_qs);
    row("markup and comments", u"a <b>b</b> <!-- c -->"_qs, u"a <b>b</b> <!-- c -->"_qs);
    row("blanks and line breaks", u"  a\n\tb  "_qs, u"  a\n\tb  "_qs);

    // Line ends as an XML reader makes them, before anything else.
    row("CRLF becomes LF", u"  a\r\n\tb  "_qs, u"  a\n\tb  "_qs);
    row("lone CR becomes LF", u"a\rb\r"_qs, u"a\nb\n"_qs);
    row("CR CR LF: two line ends", u"a\r\r\nb"_qs, u"a\n\nb"_qs);
    row("LF CR: two line ends", u"a\n\rb"_qs, u"a\n\nb"_qs);
    row("CR written as a reference stays", u"a&#13;b"_qs, u"a\rb"_qs);
    row("CR reference before a CRLF", u"a&#13;\r\nb"_qs, u"a\r\nb"_qs);
    row("CR and LF references", u"a&#xD;&#10;b"_qs, u"a\r\nb"_qs);
    // Apart, they are two line breaks: five units to a form.
    row("CR and LF references apart", u"a&#13;b&#10;c"_qs, u"a\rb\nc"_qs);
    row("CR reference after CDATA", u"<![CDATA[a]]>&#13;\nb"_qs, u"a\r\nb"_qs);
    row("CR before a CDATA section", u"a\r<![CDATA[\nb]]>"_qs, u"a\n\nb"_qs);
    row("CRLF with entities", u"Smith &amp; Sons\r\nLtd"_qs, u"Smith & Sons\nLtd"_qs);
    row("emoji take two units", u"a\U0001F600b&#x1F600;"_qs, u"a\U0001F600b\U0001F600"_qs);
    row("empty", QString(), QString());
    row("character beyond U+FFFF as written", u"\U0001F58B &amp;"_qs, u"\U0001F58B &"_qs);

    // What a hostile or broken file may hold many times over. The results only: how long the
    // decoder takes on these is measured in bench/bench_padload.cpp.
    const auto times = [](const QString &unit, int n) { return unit.repeated(n); };
    const QString opening = u"<![CDATA["_qs;
    row("CDATA openings never closed", times(opening + u"x"_qs, 2000),
        times(opening + u"x"_qs, 2000));
    row("escapes after CDATA openings never closed", times(opening, 2000) + u"&amp;&#65;"_qs,
        times(opening, 2000) + u"&A"_qs);
    row("a closed section, then openings never closed",
        u"<![CDATA[a]]>"_qs + times(opening + u"&lt;"_qs, 2000),
        u"a"_qs + times(opening + u"<"_qs, 2000));
    row("openings inside a section that closes at the end",
        opening + times(opening, 2000) + u"]]>&gt;"_qs, times(opening, 2000) + u">"_qs);
    row("&# runs", times(u"&#"_qs, 3000), times(u"&#"_qs, 3000));
    row("&#x runs", times(u"&#x"_qs, 3000) + u"&#x41;"_qs, times(u"&#x"_qs, 3000) + u"A"_qs);
    row("a reference whose digits never end", u"&#"_qs + times(u"1"_qs, 6000) + u"&#66;"_qs,
        u"&#"_qs + times(u"1"_qs, 6000) + u"B"_qs);
    row("& runs", times(u"&"_qs, 6000) + u"&amp;"_qs, times(u"&"_qs, 6000) + u"&"_qs);
    row("entity beginnings without their end", times(u"&am&q&#3"_qs, 2000),
        times(u"&am&q&#3"_qs, 2000));
    row("many references", times(u"&#65;&amp;"_qs, 3000), times(u"A&"_qs, 3000));
}

void TestXmlText::decoded()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    QCOMPARE(XmlText::decoded(raw), expected);

    // Counted on the field's bytes, without decoding them: how many characters (code points)
    // the decoded text has, and (as the grab buttons' tooltips tell) that decoding changes
    // the text exactly when it makes it shorter or the text holds a CR.
    const QByteArray utf8 = raw.toUtf8();
    const qsizetype decodedLength = XmlText::decodedLength(utf8, true);
    QCOMPARE(decodedLength, qsizetype(expected.toUcs4().size()));
    QCOMPARE(decodedLength < XmlText::characters(utf8, true) || raw.contains(u'\r'),
             expected != raw);
    // And how long a web form finds the decoded text.
    QCOMPARE(XmlText::formLength(utf8, true), FormLength::units(expected));
    // In a one-byte encoding every byte is a character.
    const QByteArray latin1 = raw.toLatin1();
    if (QString::fromLatin1(latin1) == raw) {
        QCOMPARE(XmlText::decodedLength(latin1, false), expected.toUcs4().size());
        QCOMPARE(XmlText::formLength(latin1, false), FormLength::units(expected));
        QCOMPARE(XmlText::decodedLength(latin1, false) < latin1.size() || raw.contains(u'\r'),
                 expected != raw);
    }
}

QTEST_APPLESS_MAIN(TestXmlText)
#include "tst_xmltext.moc"
