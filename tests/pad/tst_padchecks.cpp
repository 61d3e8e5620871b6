// SPDX-License-Identifier: MIT
#include "pad/padchecks.h"
#include "support/testfiles.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// A file that breaks no rule.
QByteArray clean()
{
    return readTestData(QStringLiteral("pad/allfields.xml"));
}

// text with the first element tag holding value instead; without value, the element is gone.
QByteArray with(QByteArray text, const char *tag, std::optional<QByteArray> value)
{
    // The pattern matches only an element holding plain text with no child elements, and only the
    // first such element, so the fixture must carry each tag once as a leaf.
    const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(QLatin1String(tag)));
    // Latin-1 maps each byte to one character, so the match's offsets are also byte offsets into
    // text and can be used directly by replace below.
    const QRegularExpressionMatch m = element.match(QString::fromLatin1(text));
    // qFatal aborts the whole run, so a misspelt tag in a row stops every test instead of quietly
    // producing an unchanged fixture.
    if (!m.hasMatch())
        qFatal("no element %s in the fixture", tag);
    // std::nullopt gives an empty replacement that removes the element, while an empty QByteArray
    // keeps the element with no text between its tags.
    const QByteArray replacement =
        value ? "<" + QByteArray(tag) + ">" + *value + "</" + QByteArray(tag) + ">" : QByteArray();
    return text.replace(m.capturedStart(), m.capturedLength(), replacement);
}

// The findings as "caption: text" lines, button by button.
QStringList lines(const PadFindings &findings)
{
    QStringList out;
    // The output follows button order and then the order of findings within a button, and every
    // expected list in the tests is written in that order.
    for (int i = 0; i < GrabCount; ++i) {
        for (const PadFinding &f : findings[size_t(i)])
            out.append(QString::fromLatin1(GrabTable[size_t(i)].caption) + u": "_qs + f.text);
    }
    return out;
}

// The findings as "caption rule" words, for the corpus table.
QStringList ruleWords(const PadFindings &findings)
{
    QStringList out;
    for (int i = 0; i < GrabCount; ++i) {
        for (const PadFinding &f : findings[size_t(i)])
            out.append(QString::fromLatin1(GrabTable[size_t(i)].caption) + u' ' +
                       PadChecks::ruleName(f.rule));
    }
    return out;
}

} // namespace

// The slots are run by QtTest; each slot ending in _data fills a table, and the slot of the same
// name without the suffix then runs once per row of that table.
class TestPadChecks : public QObject
{
    Q_OBJECT

private slots:
    void cleanFile();
    void rules_data();
    void rules();
    void checksFollowLanguage();
    void checksNeverChangeCopies();
    void corpus_data();
    void corpus();
};

void TestPadChecks::cleanFile()
{
    PadFields pad;
    pad.setPadText(clean());
    const PadFindings findings = PadChecks::check(pad);
    // Comparing the lines rather than just the count shows the text of any unexpected finding when
    // the test fails.
    QCOMPARE(lines(findings), QStringList());
    QCOMPARE(PadChecks::count(findings), 0);

    // An empty text misses every required field, and nothing else is said.
    pad.setPadText(QByteArray());
    const PadFindings empty = PadChecks::check(pad);
    // Only the rule is checked here, because the exact set of missing fields is pinned by the
    // count below.
    for (int i = 0; i < GrabCount; ++i) {
        for (const PadFinding &f : empty[size_t(i)])
            QCOMPARE(f.rule, PadRule::Required);
    }
    // 17 fields, the date counting its three parts.
    QCOMPARE(PadChecks::count(empty), 17);
}

void TestPadChecks::rules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    // The fixture is read once; with() takes its text by value, so each row edits its own copy and
    // base stays unchanged.
    const QByteArray base = clean();
    const auto row = [&base](const char *name, const char *tag, std::optional<QByteArray> value,
                             const QStringList &expected) {
        QTest::newRow(name) << with(base, tag, value) << expected;
    };

    // Required fields.
    row("required missing", "Company_Name", std::nullopt,
        {u"Auth: Required field: Company_Name is missing or empty"_qs});
    row("required empty", "Program_Name", QByteArray(),
        {u"Title: Required field: Program_Name is missing or empty"_qs});
    // Blanks and line breaks alone count as empty, just like a missing or empty element.
    row("required blanks only", "Program_OS_Support", " \r\n ",
        {u"OS: Required field: Program_OS_Support is missing or empty"_qs});
    row("required date part", "Program_Release_Day", std::nullopt,
        {u"Date: Required field: Program_Release_Day is missing or empty"_qs});
    // Only fields named in the rows above are required; these optional ones may be empty or
    // missing without any finding.
    row("optional may be empty", "Secondary_Download_URL", QByteArray(), {});
    row("description may be empty", "Char_Desc_45", std::nullopt, {});

    // Web addresses.
    row("address without scheme", "Company_WebSite_URL", "teasel.example.net",
        {u"Site: Web address: not an absolute http:// or https:// address"_qs});
    row("address by ftp", "Primary_Download_URL", "ftp://teasel.example.net/a.zip",
        {u"Pri: Web address: not an absolute http:// or https:// address"_qs});
    row("address without host", "Application_Icon_URL", "https:///icon.png",
        {u"Ico: Web address: not an absolute http:// or https:// address"_qs});
    row("address with a blank", "Application_Screenshot_URL", "https://teasel.example.net/a b.png",
        {u"Scr: Web address: holds a blank or a line break"_qs});
    // Leading and trailing line breaks are not trimmed away; they trigger the blank rule rather
    // than the absolute-address rule.
    row("address wrapped in a line break", "Application_Info_URL",
        "\n  https://teasel.example.net/\n",
        {u"Hme: Web address: holds a blank or a line break"_qs});
    row("http is fine", "Application_XML_File_URL", "http://teasel.example.net/pad.php?x=1", {});
    row("any download extension is fine", "Secondary_Download_URL",
        "https://teasel.example.net/hedgerow.AppImage", {});
    // An entity-escaped ampersand in a query does not trigger either address rule.
    row("escaped ampersand is fine", "Primary_Download_URL",
        "https://teasel.example.net/get?a=1&amp;b=2", {});

    // E-mail.
    for (const char *bad :
         {"mira", "mira@", "@teasel.example.net", "mira@teasel", "mira@@teasel.net",
          "mira teasel@example.net", "mailto:mira@teasel.example.net",
          "Mira &lt;mira@teasel.example.net&gt;", "mira@teasel.example.123",
          "mira@-teasel.example.net", "mira..x@teasel.example.net"}) {
        // Each bad value becomes its own row named after it, and all of them expect the same
        // single message.
        QTest::addRow("e-mail %s", bad)
            << with(base, "Author_Email", QByteArray(bad))
            << QStringList{u"@: E-mail address: not an e-mail address (name@example.com)"_qs};
    }
    row("e-mail with plus and subdomain", "Author_Email", "mira+pad@mail.teasel.example.net", {});
    // The literal is split because a hex escape keeps consuming hex digits, and the c that follows
    // would otherwise be read as part of the escape.
    row("e-mail with a non-ASCII domain", "Author_Email",
        "mira@b\xC3\xBC"
        "cher.example",
        {});

    // Version.
    row("version with a v and a blank", "Program_Version", "v 2.7",
        {u"Ver: Version: only letters, digits, '.', '_' and '-', at most 15 of them"_qs});
    // This version has 17 characters, two more than the 15 allowed, although every character is
    // permitted.
    row("version too long", "Program_Version", "1.2.3.4.5.6.7.8.9",
        {u"Ver: Version: only letters, digits, '.', '_' and '-', at most 15 of them"_qs});
    row("version with letters and dashes", "Program_Version", "2.7.3-beta_1", {});

    // Release date.
    row("month of one digit", "Program_Release_Month", "4",
        {u"Date: Release date: month \"4\" is not two digits, 01 to 12"_qs});
    row("month 13", "Program_Release_Month", "13",
        {u"Date: Release date: month \"13\" is not two digits, 01 to 12"_qs});
    row("day of one digit", "Program_Release_Day", "8",
        {u"Date: Release date: day \"8\" is not two digits, 01 to 31"_qs});
    row("year of two digits", "Program_Release_Year", "25",
        {u"Date: Release date: year \"25\" is not a year 1900 to 2199"_qs});
    // Nested with() calls apply several edits to one copy; 12 and 31 are the highest month and day
    // that are accepted.
    QTest::newRow("month 12 and day 31, the last of each")
        << with(with(base, "Program_Release_Month", "12"), "Program_Release_Day", "31")
        << QStringList();
    // Each part is in range on its own, but together with the fixture's year, which the message
    // shows as 2025, they name no real date.
    QTest::newRow("no day of the calendar")
        << with(with(base, "Program_Release_Month", "02"), "Program_Release_Day", "30")
        << QStringList{u"Date: Release date: 02/30/2025 is no day of the calendar"_qs};
    // A third edit sets the year to 2024, a leap year, so 29 February is accepted.
    QTest::newRow("29 February of a leap year")
        << with(with(with(base, "Program_Release_Month", "02"), "Program_Release_Day", "29"),
                "Program_Release_Year", "2024")
        << QStringList();

    // File sizes.
    row("bytes with a separator", "File_Size_Bytes", "1,843,200",
        {u"B: File size: a whole number of bytes, digits only, without separators or units"_qs});
    row("kilobytes with a unit", "File_Size_K", "1800 KB",
        {u"KB: File size: a number, digits with a point for decimals, without units"_qs});
    // The fixture's B is 1843200 bytes, and 1843200 / 1024 = 1800.0 KB, so 1900 KB is reported
    // with that worked value.
    row("kilobytes disagree", "File_Size_K", "1900",
        {u"KB: Sizes agree: 1900 KB is not the 1843200 bytes of B (1800.0 KB)"_qs});
    // 1843200 / 1048576 is about 1.758, which is shown rounded as 1.76 MB; 2.1 is too far from it.
    row("megabytes disagree", "File_Size_MB", "2.1",
        {u"MB: Sizes agree: 2.1 MB is not the 1843200 bytes of B (1.76 MB)"_qs});
    // The rows below accept rounding up or down and also accept units of 1000: 1843200 / 1000 =
    // 1843.2 KB and 1843200 / 1000000 = 1.8432 MB both pass.
    row("kilobytes rounded up", "File_Size_K", "1800.1", {});
    row("kilobytes of 1000 bytes", "File_Size_K", "1843", {});
    row("megabytes rounded down", "File_Size_MB", "1", {});
    row("megabytes rounded up", "File_Size_MB", "2", {});
    row("megabytes of a million bytes", "File_Size_MB", "1.84", {});
    // With B missing, only the Required finding appears, because the fixture's KB and MB values
    // agree with each other.
    QTest::newRow("without bytes, KB and MB agree")
        << with(base, "File_Size_Bytes", std::nullopt)
        << QStringList{u"B: Required field: File_Size_Bytes is missing or empty"_qs};
    // When B is not a usable number, MB is compared with KB instead: 1800 KB is about 1.76 MB, not
    // 3.5 MB.
    QTest::newRow("without bytes, KB and MB disagree")
        << with(with(base, "File_Size_Bytes", "1.2MB"), "File_Size_MB", "3.5")
        << QStringList{
               u"B: File size: a whole number of bytes, digits only, without separators or units"_qs,
               u"MB: Sizes agree: 3.5 MB is not the 1800 KB of KB"_qs};

    // One-line descriptions, and the keywords' length.
    row("45 with a line break", "Char_Desc_45", "Outline notes\r\nthat grow",
        {u"45: One line: the 45 description holds a line break"_qs});
    // A line break written as a character entity counts as a line break, and so does the
    // carriage-return entity two rows below.
    row("450 with an escaped line break", "Char_Desc_450", "One.&#10;Two.",
        {u"450: One line: the 450 description holds a line break"_qs});
    row("45 with an escaped carriage return", "Char_Desc_45", "One.&#13;Two.",
        {u"45: One line: the 45 description holds a line break"_qs});
    // The line-break rule covers the 45, 250 and 450 descriptions only, so the 2000 description
    // may contain paragraphs.
    row("2000 may have paragraphs", "Char_Desc_2000", "One.\n\nTwo.", {});
    // 250 is the limit and is itself allowed; 251 is the first length that is reported.
    row("keywords 250", "Keywords", QByteArray(250, 'k'), {});
    row("keywords 251", "Keywords", QByteArray(251, 'k'),
        {u"Key: Keywords length: 251 characters, at most 250"_qs});
    // 249 characters, but an emoji takes two units of a form.
    row("keywords with an emoji", "Keywords", QByteArray(248, 'k') + "\xF0\x9F\x98\x80", {});
    // Here 247 letters plus two emoji at two units each give 251.
    row("keywords with two emoji over", "Keywords",
        QByteArray(247, 'k') + "\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
        {u"Key: Keywords length: 251 characters, at most 250"_qs});
}

void TestPadChecks::rules()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);

    PadFields pad;
    pad.setPadText(text);
    // Joining both lists with line breaks makes a failure show the full expected and actual text
    // side by side.
    QCOMPARE(lines(PadChecks::check(pad)).join(u"\n"_qs), expected.join(u"\n"_qs));
}

void TestPadChecks::checksFollowLanguage()
{
    // The English and German sections each have a 45 description, but only the German section
    // carries Keywords, and they are over the limit.
    const QByteArray text = "<Program_Descriptions><English><Char_Desc_45>one line</Char_Desc_45>"
                            "</English><German><Char_Desc_45>zwei\nZeilen</Char_Desc_45>"
                            "<Keywords>" +
                            QByteArray(260, 'k') + "</Keywords></German></Program_Descriptions>";
    PadFields pad;
    pad.setPadText(text);
    PadFindings findings = PadChecks::check(pad);
    // With no language set, the English 45 description is the one checked, and it is a single
    // line.
    QVERIFY(findings[6].isEmpty());
    // The first language copies the file's first Keywords, which are the German ones here.
    QCOMPARE(findings[11].size(), 1);

    // After switching the language, the German 45 description with its line break is the one
    // checked.
    pad.setLanguage(u"German"_qs);
    findings = PadChecks::check(pad);
    QCOMPARE(findings[6].size(), 1);
    QCOMPARE(findings[6].first().rule, PadRule::SingleLine);
    QCOMPARE(findings[11].first().rule, PadRule::KeywordsLength);
}

void TestPadChecks::checksNeverChangeCopies()
{
    PadFields pad;
    // Two edits are made so that the check below is sure to have findings to report.
    pad.setPadText(with(with(clean(), "Program_Version", "v 2.7"), "Char_Desc_45", "a\r\nb"));
    const QByteArray before = pad.PadText();
    QStringList copies;
    // Both the raw and the decoded form of every field are recorded, so a change to either one
    // would be noticed.
    for (int i = 0; i < GrabCount; ++i)
        copies << pad.fieldText(i) << pad.fieldText(i, FieldForm::Decoded);
    // Requiring at least one finding ensures that the unchanged state below is not just the result
    // of a clean file.
    QVERIFY(PadChecks::count(PadChecks::check(pad)) > 0);
    QCOMPARE(pad.PadText(), before);
    QStringList after;
    for (int i = 0; i < GrabCount; ++i)
        after << pad.fieldText(i) << pad.fieldText(i, FieldForm::Decoded);
    QCOMPARE(after, copies);
}

void TestPadChecks::corpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Each finding checked by hand against the file: 02, 06, 11 and 13 break none of the
    // rules; 12 wraps its addresses in line breaks and serves two of them by ftp://; 14's
    // 221 KB are not its 217749 bytes; 10 and 15 write the bytes as "1,2MB" and "266,752".
    QTest::newRow("01") << u"01"_qs << QStringList{u"@ Required field"_qs};
    QTest::newRow("02") << u"02"_qs << QStringList{};
    QTest::newRow("03") << u"03"_qs << QStringList{u"PAD Required field"_qs};
    QTest::newRow("04") << u"04"_qs << QStringList{u"@ Required field"_qs};
    QTest::newRow("05") << u"05"_qs
                        << QStringList{u"Date Release date"_qs,  u"Hme Required field"_qs,
                                       u"PAD Required field"_qs, u"Scr Required field"_qs,
                                       u"Ico Required field"_qs, u"Pri Required field"_qs,
                                       u"B Required field"_qs,   u"KB Required field"_qs,
                                       u"MB Required field"_qs};
    QTest::newRow("06") << u"06"_qs << QStringList{};
    QTest::newRow("07") << u"07"_qs
                        << QStringList{u"Date Release date"_qs, u"Ico Required field"_qs};
    QTest::newRow("08") << u"08"_qs
                        << QStringList{u"Auth Required field"_qs, u"@ Required field"_qs,
                                       u"Site Required field"_qs};
    QTest::newRow("09") << u"09"_qs
                        << QStringList{u"450 One line"_qs, u"Hme Required field"_qs,
                                       u"PAD Required field"_qs, u"Scr Required field"_qs,
                                       u"Ico Required field"_qs};
    QTest::newRow("10") << u"10"_qs << QStringList{u"B File size"_qs};
    QTest::newRow("11") << u"11"_qs << QStringList{};
    QTest::newRow("12") << u"12"_qs
                        << QStringList{u"Auth Required field"_qs, u"@ Required field"_qs,
                                       u"Date Release date"_qs,   u"250 One line"_qs,
                                       u"PAD Required field"_qs,  u"Scr Web address"_qs,
                                       u"Ico Web address"_qs,     u"Pri Web address"_qs,
                                       u"Pri Web address"_qs,     u"Sec Web address"_qs,
                                       u"Sec Web address"_qs,     u"B Required field"_qs,
                                       u"KB Required field"_qs,   u"MB Required field"_qs};
    QTest::newRow("13") << u"13"_qs << QStringList{};
    QTest::newRow("14") << u"14"_qs
                        << QStringList{u"450 One line"_qs, u"Ico Required field"_qs,
                                       u"KB Sizes agree"_qs};
    QTest::newRow("15") << u"15"_qs
                        << QStringList{u"250 One line"_qs, u"450 One line"_qs,
                                       u"Scr Required field"_qs, u"Ico Required field"_qs,
                                       u"B File size"_qs};
}

void TestPadChecks::corpus()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    // An empty path means the corpus is not present on this machine, and the rows are skipped
    // rather than failed.
    const QString path = padCorpusFile(file);
    if (path.isEmpty())
        QSKIP("no collection of real PAD files on this machine");
    PadFields pad;
    pad.setPadText(readTestFile(path));
    const PadFindings findings = PadChecks::check(pad);
    // On a mismatch, the full finding texts are logged before the short comparison, because the
    // rule words alone do not show which field was at fault.
    if (ruleWords(findings) != expected)
        qWarning().noquote() << lines(findings).join(u'\n');
    QCOMPARE(ruleWords(findings), expected);
}

// A GUI-less main runs the tests without creating a QApplication.
QTEST_GUILESS_MAIN(TestPadChecks)
#include "tst_padchecks.moc"
