// SPDX-License-Identifier: MIT
#include "support/fakeclipboard.h"
#include "pad/padfields.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

QByteArray readData(const QString &relative)
{
    // The environment variable QUILLET_TEST_DATA, when set, overrides the directory given at build
    // time, so the fixtures can be read from another place without rebuilding.
    const QString root =
        qEnvironmentVariable("QUILLET_TEST_DATA", QStringLiteral(QUILLET_DEFAULT_TEST_DATA));
    QFile file(root + QLatin1Char('/') + relative);
    // qFatal ends the whole test process rather than failing one row, because the data functions
    // need these bytes to build their rows at all.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(file.fileName()));
    // The raw bytes are returned untouched: decoding is left to PadFields, so the encoding rows
    // really exercise its detection.
    return file.readAll();
}

// Filler that looks like a PAD file but holds none of the tags under test.
QByteArray filler(qsizetype atLeast)
{
    // Each line ends in CRLF and holds an escaped ampersand, as a real PAD file would, but no tag
    // that any test looks up.
    const QByteArray line = "  <Other_Field>some text &amp; more</Other_Field>\r\n";
    QByteArray out;
    // Whole lines are appended, so the result is the first multiple of the line length that
    // reaches atLeast. It may run a little past atLeast, which is why rows that compare against
    // filler call it again with the same argument.
    while (out.size() < atLeast)
        out += line;
    return out;
}

// The clipboard as text for comparisons; a cleared clipboard holds no text at all.
QString clip(const FakeClipboard &clipboard)
{
    // content is optional. An empty optional, left by a clear or a failed write, shows as the
    // marker, while an empty string stays an empty QString, so tests can tell the two apart.
    return clipboard.content.value_or(QStringLiteral("<no text>"));
}

} // namespace

// Each private slot is one Qt Test function. A slot ending in _data builds a table, and the slot
// of the same name runs once per row, reading the columns with QFETCH.
class TestPadFields : public QObject
{
    Q_OBJECT

private slots:
    void getPadTag_data();
    void getPadTag();
    void newTextReplacesOld();
    void decoding_data();
    void decoding();
    void releaseDate_data();
    void releaseDate();
    void decodedForm_data();
    void decodedForm();
    void grabTable_data();
    void grabTable();
    void grabClearsThenWrites();
    void grabEmptyElementLeavesEmptyText();
    void grabOutsideTable_data();
    void grabOutsideTable();
    void grabClipboardFailures();
    void realPadFiles();
    void exampleFillsEveryButton();
};

// These rows fix the matching rule of GetPadTag: only ASCII case folds in tag names, the opening
// tag must be exactly <name>, and the value is the raw bytes between the first opening tag and the
// first closing tag, or empty when that closing tag comes first.
void TestPadFields::getPadTag_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("small tags") << QByteArray("<program_name>Quill</program_name>")
                                << QByteArray("Program_Name") << QByteArray("Quill");
    QTest::newRow("capital tags, text keeps case")
        << QByteArray("<PROGRAM_NAME>QuIlL</PROGRAM_NAME>") << QByteArray("Program_Name")
        << QByteArray("QuIlL");
    QTest::newRow("tags differ in case from each other")
        << QByteArray("<Program_name>x</pROGRAM_NAME>") << QByteArray("PROGRAM_NAME")
        << QByteArray("x");
    // An attribute makes the opening tag fail to match, so the expected value is empty rather than
    // x; the blank and self-closing rows fail the same way.
    QTest::newRow("attribute on opening tag")
        << QByteArray("<Program_Name lang=\"en\">x</Program_Name>") << QByteArray("Program_Name")
        << QByteArray();
    QTest::newRow("blank before >") << QByteArray("<Program_Name >x</Program_Name>")
                                    << QByteArray("Program_Name") << QByteArray();
    QTest::newRow("self-closing") << QByteArray("<Program_Name/>") << QByteArray("Program_Name")
                                  << QByteArray();
    // The x after "<Program_Name />" is not found either, because that form never counts as an
    // opening tag.
    QTest::newRow("self-closing with blank, then a closing tag")
        << QByteArray("<Program_Name />x</Program_Name>") << QByteArray("Program_Name")
        << QByteArray();
    QTest::newRow("empty element") << QByteArray("<Program_Name></Program_Name>")
                                   << QByteArray("Program_Name") << QByteArray();
    // Only the first closing tag counts. It lies before the first opening tag, so the later
    // well-formed pair is ignored and the result is empty.
    QTest::newRow("closing tag before opening tag")
        << QByteArray("</Program_Name><Program_Name>late</Program_Name>")
        << QByteArray("Program_Name") << QByteArray();
    QTest::newRow("no closing tag")
        << QByteArray("<Program_Name>x") << QByteArray("Program_Name") << QByteArray();
    QTest::newRow("no opening tag")
        << QByteArray("x</Program_Name>") << QByteArray("Program_Name") << QByteArray();
    QTest::newRow("empty text") << QByteArray() << QByteArray("Program_Name") << QByteArray();
    QTest::newRow("first of two elements")
        << QByteArray("<Keywords>one</Keywords><Keywords>two</Keywords>") << QByteArray("Keywords")
        << QByteArray("one");
    // Nesting is not tracked: the value runs from the end of the first opening tag to the first
    // closing tag, so it keeps the inner opening tag.
    QTest::newRow("same name nested: first closing tag ends it")
        << QByteArray("<Press><Press>inner</Press></Press>") << QByteArray("Press")
        << QByteArray("<Press>inner");
    // The match includes the closing angle bracket, so <Char_Desc_45> never matches inside
    // <Char_Desc_450>, whichever of the two comes first.
    QTest::newRow("45 before 450")
        << QByteArray("<Char_Desc_45>short</Char_Desc_45><Char_Desc_450>long</Char_Desc_450>")
        << QByteArray("Char_Desc_45") << QByteArray("short");
    QTest::newRow("450 before 45")
        << QByteArray("<Char_Desc_450>long</Char_Desc_450><Char_Desc_45>short</Char_Desc_45>")
        << QByteArray("Char_Desc_45") << QByteArray("short");
    QTest::newRow("450 alone does not serve 45")
        << QByteArray("<Char_Desc_450>long</Char_Desc_450>") << QByteArray("Char_Desc_45")
        << QByteArray();
    // The name must follow "<" directly: <Full_Program_Name> ends in "Program_Name>" but is still
    // skipped.
    QTest::newRow("tag name ending another tag's name")
        << QByteArray("<Full_Program_Name>no</Full_Program_Name><Program_Name>yes</Program_Name>")
        << QByteArray("Program_Name") << QByteArray("yes");
    // "/Program_Name>" without "<" is no closing tag, so the value runs on to the real closing
    // tag.
    QTest::newRow("slash and name without <")
        << QByteArray("<Program_Name>a/Program_Name>b</Program_Name>") << QByteArray("Program_Name")
        << QByteArray("a/Program_Name>b");
    // Values come back byte for byte, with no trimming, no entity decoding and no stripping of
    // inner markup; the next rows fix the same raw form.
    QTest::newRow("CRLF and blanks kept")
        << QByteArray("<Keywords>\r\n  one, two \r\n</Keywords>") << QByteArray("Keywords")
        << QByteArray("\r\n  one, two \r\n");
    QTest::newRow("entities kept") << QByteArray("<Program_Name>A &amp; B &#252;</Program_Name>")
                                   << QByteArray("Program_Name") << QByteArray("A &amp; B &#252;");
    QTest::newRow("inner markup kept")
        << QByteArray("<Char_Desc_80>a <b>bold</b> <br/> word</Char_Desc_80>")
        << QByteArray("Char_Desc_80") << QByteArray("a <b>bold</b> <br/> word");
    QTest::newRow("non-ASCII bytes kept, not folded")
        << QByteArray("<Program_Name>\xC3\x84\xC3\xA4 \xC9\xE9</Program_Name>")
        << QByteArray("Program_Name") << QByteArray("\xC3\x84\xC3\xA4 \xC9\xE9");
    // Only ASCII letters fold: a Latin-1 capital in a tag name is not its small letter.
    QTest::newRow("non-ASCII tag letters not folded")
        << QByteArray("<Nom\xC9>x</Nom\xC9>") << QByteArray("nom\xE9") << QByteArray();
    // The tag is found when its non-ASCII bytes are identical, because only the ASCII part of the
    // name is folded.
    QTest::newRow("non-ASCII tag letters, same bytes")
        << QByteArray("<Nom\xC9>x</Nom\xC9>") << QByteArray("NOM\xC9") << QByteArray("x");

    // Positions past every 16-bit limit still work.
    for (const qsizetype at : {qsizetype(32'767), qsizetype(40'000), qsizetype(70'000)}) {
        // The field starts after at least the given number of filler bytes: 40000 lies past 32767,
        // and 70000 lies past 65535.
        const QByteArray text = filler(at) + "<Program_Name>Far Away</Program_Name>\r\n";
        QTest::addRow("field after %lld bytes", qlonglong(at))
            << text << QByteArray("Program_Name") << QByteArray("Far Away");
    }
    // The expected value comes from a second filler call of the same size, so it equals, byte for
    // byte, the filler between the tags.
    QTest::newRow("closing tag far from opening tag")
        << QByteArray("<Char_Desc_2000>") + filler(40'000) + "</Char_Desc_2000>"
        << QByteArray("Char_Desc_2000") << filler(40'000);
    // Both tags lie far out, and the first closing tag again precedes the first opening tag, so
    // the result stays empty, as in the short row.
    QTest::newRow("far closing tag before far opening tag")
        << filler(40'000) + "</Program_Name>" + filler(40'000) + "<Program_Name>x</Program_Name>"
        << QByteArray("Program_Name") << QByteArray();
}

// Each row uses a fresh PadFields, so nothing carries over from an earlier row.
void TestPadFields::getPadTag()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, expected);

    PadFields pad;
    pad.setPadText(text);
    QCOMPARE(pad.GetPadTag(tag), expected);
    QCOMPARE(pad.PadText(), text); // the text itself is never altered
}

void TestPadFields::newTextReplacesOld()
{
    // The lower-cased copy belongs to one text: after a shorter text is set, nothing of
    // the longer one may still be found.
    PadFields pad;
    // The 5000 filler bytes put the old field far beyond the end of the next, shorter text, so
    // anything kept from this text would show up there.
    pad.setPadText(filler(5'000) + "<Program_Name>Old</Program_Name>");
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("Old"));
    // The tags are lower-case while the lookup name is not, so folding must work on the copy made
    // for the new text.
    pad.setPadText("<program_name>New</program_name>");
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray("New"));
    // An empty text must give an empty value, not "New".
    pad.setPadText(QByteArray());
    QCOMPARE(pad.GetPadTag("Program_Name"), QByteArray());
}

// These rows check how fieldText turns bytes into a QString. Valid UTF-8 throughout reads as
// UTF-8; otherwise the whole file reads as Windows-1252.
void TestPadFields::decoding_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    // Both fixture files must give these same characters, each from its own encoding.
    const QString cafe = QStringLiteral(u"\u201CCaf\u00E9 Cr\u00E8me\u201D \u20AC \u2026");
    QTest::newRow("UTF-8 file") << readData(QStringLiteral("pad/utf8.xml")) << cafe;
    QTest::newRow("Windows-1252 file") << readData(QStringLiteral("pad/windows1252.xml")) << cafe;
    // One byte that is not UTF-8 anywhere in the file decides for the whole file, so a
    // field that happens to look like UTF-8 reads as Windows-1252.
    QTest::newRow("invalid UTF-8 elsewhere")
        << QByteArray("<Program_Name>Caf\xC3\xA9</Program_Name><Keywords>\xE9</Keywords>")
        << QStringLiteral(u"Caf\u00C3\u00A9");
    // Each byte maps to exactly one character, so the expected string has one character per byte,
    // in the same order.
    QTest::newRow("Windows-1252 upper half")
        << QByteArray("<Program_Name>\x80\x82\x8A\x91\x92\x93\x94\x96\x97\x99\x9F\xA0\xFF"
                      "</Program_Name>")
        << QStringLiteral(u"\u20AC\u201A\u0160\u2018\u2019\u201C\u201D\u2013\u2014\u2122"
                          u"\u0178\u00A0\u00FF");
    // Bytes with no Windows-1252 character are expected to pass through as the code point of equal
    // value.
    QTest::newRow("Windows-1252 undefined bytes")
        << QByteArray("<Program_Name>\x81\x8D\x8F\x90\x9D</Program_Name>")
        << QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D");
    // An overlong sequence must fail UTF-8 validation, so the file falls back to the
    // one-byte-per-character reading.
    QTest::newRow("overlong UTF-8 is not UTF-8")
        << QByteArray("<Program_Name>\xC0\xAF</Program_Name>") << QStringLiteral(u"\u00C0\u00AF");
    // A character beyond the BMP is one code point but two UTF-16 units; this row is where
    // fieldLength and QString::size would differ.
    QTest::newRow("UTF-8 beyond the BMP")
        << QByteArray("<Program_Name>Pen \xF0\x9F\x96\x8B</Program_Name>")
        << QStringLiteral(u"Pen \U0001F58B");
    QTest::newRow("ASCII") << QByteArray("<Program_Name>Plain</Program_Name>")
                           << QStringLiteral("Plain");
}

void TestPadFields::decoding()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    PadFields pad;
    pad.setPadText(text);
    // Index 3 is the grab slot for Program_Name, which every row here sets.
    QCOMPARE(pad.fieldText(3), expected);
    // fieldLength counts code points, so it is compared with the UCS-4 length rather than the
    // QString size.
    QCOMPARE(pad.fieldLength(3), expected.toUcs4().size());

    FakeClipboard clipboard;
    // The grab must copy the same decoded text that fieldText returns.
    pad.GrabField(3, clipboard);
    QCOMPARE(clip(clipboard), QString(expected));
}

// The date slot joins month, day and year with slashes in that order, whatever order the file
// uses. A missing part leaves an empty place between slashes.
void TestPadFields::releaseDate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");

    // The month keeps its leading zero and the day gets none: the parts are copied as written, not
    // reformatted.
    QTest::newRow("all parts, file order year-month-day")
        << QByteArray("<Program_Release_Year>2026</Program_Release_Year>"
                      "<Program_Release_Month>04</Program_Release_Month>"
                      "<Program_Release_Day>9</Program_Release_Day>")
        << QStringLiteral("04/9/2026");
    QTest::newRow("no day") << QByteArray("<Program_Release_Month>4</Program_Release_Month>"
                                          "<Program_Release_Day></Program_Release_Day>"
                                          "<Program_Release_Year>2026</Program_Release_Year>")
                            << QStringLiteral("4//2026");
    // With no part present, only the two separators remain.
    QTest::newRow("none") << QByteArray("<Program_Info></Program_Info>") << QStringLiteral("//");
    // Tag case does not matter, and blanks and words inside each part stay as written.
    QTest::newRow("parts as written")
        << QByteArray("<PROGRAM_RELEASE_MONTH> April</PROGRAM_RELEASE_MONTH>"
                      "<program_release_day>1st </program_release_day>"
                      "<Program_Release_Year>'26</Program_Release_Year>")
        << QStringLiteral(" April/1st /'26");
}

void TestPadFields::releaseDate()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);

    PadFields pad;
    pad.setPadText(text);
    FakeClipboard clipboard;
    // GrabDateIndex has no single field of its own, so its text is built from three lookups.
    pad.GrabField(GrabDateIndex, clipboard);
    // Exactly one clear, then one write of the joined text.
    QCOMPARE(clipboard.log,
             QStringList({QStringLiteral("clear"), QStringLiteral("set:") + expected}));
    // The length is counted in code points here too.
    QCOMPARE(pad.fieldLength(GrabDateIndex), expected.toUcs4().size());
}

// Two forms are compared: as written, with only the file encoding undone, and FieldForm::Decoded,
// which also resolves XML escapes and CDATA sections.
void TestPadFields::decodedForm_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("asWritten");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("company") << QByteArray("<Company_Name>Smith &amp; Sons</Company_Name>") << 0
                             << QStringLiteral("Smith &amp; Sons")
                             << QStringLiteral("Smith & Sons");
    // The file's encoding is undone first, then the XML escapes.
    QTest::newRow("Windows-1252 file")
        << QByteArray("<Company_Name>Caf\xE9 &amp; Co &#x20AC;</Company_Name>") << 0
        << QStringLiteral(u"Caf\u00E9 &amp; Co &#x20AC;")
        << QStringLiteral(u"Caf\u00E9 & Co \u20AC");
    // Index 6 is the 45 slot. As written, it keeps the CDATA markers; decoded, it drops them and
    // leaves the bare ampersand.
    QTest::newRow("CDATA description")
        << QByteArray("<Char_Desc_45><![CDATA[Fast & small]]></Char_Desc_45>") << 6
        << QStringLiteral("<![CDATA[Fast & small]]>") << QStringLiteral("Fast & small");
    // The month loses its CDATA wrapper and the day's character reference is resolved before the
    // parts are joined.
    QTest::newRow("date parts")
        << QByteArray("<Program_Release_Month><![CDATA[07]]></Program_Release_Month>"
                      "<Program_Release_Day>&#52;</Program_Release_Day>"
                      "<Program_Release_Year>2024</Program_Release_Year>")
        << GrabDateIndex << QStringLiteral("<![CDATA[07]]>/&#52;/2024")
        << QStringLiteral("07/4/2024");
    // Each part is decoded on its own: a section left open in the month does not take the
    // separator and the day into it.
    QTest::newRow("date part by part")
        << QByteArray("<Program_Release_Month><![CDATA[1</Program_Release_Month>"
                      "<Program_Release_Day>2]]></Program_Release_Day>"
                      "<Program_Release_Year>&amp;</Program_Release_Year>")
        << GrabDateIndex << QStringLiteral("<![CDATA[1/2]]>/&amp;")
        << QStringLiteral("<![CDATA[1/2]]>/&");
    // Plain text gives the same string in both forms.
    QTest::newRow("nothing to decode") << QByteArray("<Program_Name>Quill</Program_Name>") << 3
                                       << QStringLiteral("Quill") << QStringLiteral("Quill");
}

void TestPadFields::decodedForm()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(QString, asWritten);
    QFETCH(QString, decoded);

    PadFields pad;
    pad.setPadText(text);
    // Without a form argument, fieldText returns the text as written.
    QCOMPARE(pad.fieldText(index), asWritten);
    QCOMPARE(pad.fieldText(index, FieldForm::Decoded), decoded);

    FakeClipboard clipboard;
    pad.GrabField(index, clipboard);
    // The second grab asks for the decoded form. The log shows that each grab clears before it
    // writes.
    pad.GrabField(index, clipboard, FieldForm::Decoded);
    QCOMPARE(clipboard.log,
             QStringList({u"clear"_qs, u"set:"_qs + asWritten, u"clear"_qs, u"set:"_qs + decoded}));
}

// One row per grab index. The column holds both the caption expected in GrabTable and the value
// that index must copy from the allfields fixture.
void TestPadFields::grabTable_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");

    // Every value in the fixture is different, so a row that names the wrong field
    // copies the wrong text.
    const QList<std::pair<const char *, const char *>> rows = {
        {"Auth", "Teasel Lane Software"},
        {"@", "mira@teasel.example.net"},
        {"Site", "https://teasel.example.net/"},
        {"Title", "Hedgerow Notes"},
        {"Ver", "2.7.3"},
        {"Date", "11/08/2025"},
        {"45", "Outline notes that grow like a hedge"},
        {"80", "Keep notes in a tree, fold branches away, find any leaf fast"},
        {"250", "Hedgerow Notes keeps notes in a tree. Branches fold away."},
        {"450", "A longer text about Hedgerow Notes for the 450 slot."},
        {"2000", "The longest text about Hedgerow Notes."},
        {"Key", "notes, outline, garden"},
        {"Hme", "https://teasel.example.net/hedgerow/"},
        {"PAD", "https://teasel.example.net/hedgerow.xml"},
        {"Scr", "https://teasel.example.net/shot.png"},
        {"Ico", "https://teasel.example.net/icon.png"},
        {"Pri", "https://teasel.example.net/get/hedgerow.tar.gz"},
        {"Sec", "https://mirror.example.net/hedgerow.tar.gz"},
        {"B", "1843200"},
        {"KB", "1800"},
        {"MB", "1.76"},
        {"Req", "64 MB RAM"},
        {"OS", "Linux,Win10"},
    };
    // The data function fails if the list and GrabCount ever differ in size, so no grab slot goes
    // unchecked.
    QCOMPARE(rows.size(), GrabCount);
    // The row number is the grab index, so the list must follow GrabTable's order.
    for (int i = 0; i < rows.size(); ++i)
        QTest::addRow("%d %s", i, rows[i].first) << i << rows[i].first << rows[i].second;
}

void TestPadFields::grabTable()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QString, expected);

    // Captions are Latin-1 C strings in the table.
    QCOMPARE(QString::fromLatin1(GrabTable[size_t(index)].caption), caption);
    // Only the date row has a null field; every other row names a tag to look up.
    QCOMPARE(GrabTable[size_t(index)].field == nullptr, index == GrabDateIndex);

    PadFields pad;
    pad.setPadText(readData(QStringLiteral("pad/allfields.xml")));
    FakeClipboard clipboard;
    pad.GrabField(index, clipboard);
    QCOMPARE(clipboard.log,
             QStringList({QStringLiteral("clear"), QStringLiteral("set:") + expected}));
    // After the write, the clipboard still holds the text.
    QCOMPARE(clip(clipboard), QString(expected));
}

void TestPadFields::grabClearsThenWrites()
{
    PadFields pad;
    pad.setPadText("<Program_Version>1.2</Program_Version>");
    FakeClipboard clipboard;
    // The older content shows that the first grab replaces whatever was there.
    clipboard.content = QStringLiteral("older text");
    pad.GrabField(4, clipboard);
    // A repeated grab clears and writes again; nothing is skipped because the value is unchanged.
    pad.GrabField(4, clipboard);
    QCOMPARE(clipboard.log, QStringList({QStringLiteral("clear"), QStringLiteral("set:1.2"),
                                         QStringLiteral("clear"), QStringLiteral("set:1.2")}));
    QCOMPARE(clip(clipboard), QStringLiteral("1.2"));
}

// An empty element is still written, which leaves an empty string rather than a cleared clipboard.
void TestPadFields::grabEmptyElementLeavesEmptyText()
{
    PadFields pad;
    pad.setPadText("<Program_Name></Program_Name>");
    FakeClipboard clipboard;
    clipboard.content = QStringLiteral("older text");
    pad.GrabField(3, clipboard);
    QCOMPARE(clipboard.log, QStringList({QStringLiteral("clear"), QStringLiteral("set:")}));
    // Text, though empty: not a cleared clipboard.
    QCOMPARE(clip(clipboard), QString());
}

// Indexes outside the table: -1 is just below it, 23 is one past its 23 rows, and the last two are
// the ends of the signed 16-bit range.
void TestPadFields::grabOutsideTable_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("23") << 23;
    QTest::newRow("32767") << 32767;
    QTest::newRow("-32768") << -32768;
}

void TestPadFields::grabOutsideTable()
{
    QFETCH(int, index);

    PadFields pad;
    pad.setPadText(readData(QStringLiteral("pad/allfields.xml")));
    // fieldValue yields empty bytes for an index outside the table.
    QCOMPARE(pad.fieldValue(index), QByteArray());
    FakeClipboard clipboard;
    clipboard.content = QStringLiteral("older text");
    pad.GrabField(index, clipboard);
    // The grab still clears but writes nothing, so the older text is gone and no text remains.
    QCOMPARE(clipboard.log, QStringList({QStringLiteral("clear")}));
    QCOMPARE(clip(clipboard), QStringLiteral("<no text>"));
}

// The FakeClipboard flags make its clear or its write fail, and each failure is checked on its own
// clipboard.
void TestPadFields::grabClipboardFailures()
{
    PadFields pad;
    pad.setPadText("<Program_Name>Quill</Program_Name>");

    FakeClipboard writeFails;
    writeFails.content = QStringLiteral("older text");
    // The write is still attempted and logged, but the fake keeps no text after it fails.
    writeFails.writeFails = true;
    pad.GrabField(3, writeFails);
    QCOMPARE(writeFails.log, QStringList({QStringLiteral("clear"), QStringLiteral("set:Quill")}));
    QCOMPARE(clip(writeFails), QStringLiteral("<no text>")); // cleared, not the older text

    // A failed clear does not keep the field from being written.
    FakeClipboard clearFails;
    // The failed clear is still logged as a clear.
    clearFails.clearFails = true;
    pad.GrabField(3, clearFails);
    QCOMPARE(clearFails.log, QStringList({QStringLiteral("clear"), QStringLiteral("set:Quill")}));
    QCOMPARE(clip(clearFails), QStringLiteral("Quill"));
}

void TestPadFields::realPadFiles()
{
    // Real PAD files, when a collection of them is at hand on this machine. Every field of
    // the grab table is compared with what a regular expression finds independently:
    // the text between the first opening tag and the first closing tag, or empty when
    // the first closing tag does not follow the opening one.
    const QDir corpus(QStringLiteral(QUILLET_PADCORPUS_DIR));
    // Only .xml files directly in the directory are used. A missing or empty directory skips the
    // test instead of failing it.
    const QStringList names = corpus.entryList({QStringLiteral("*.xml")}, QDir::Files);
    if (names.isEmpty())
        QSKIP("no collection of real PAD files on this machine");

    // Latin-1 maps byte to character one to one, so regex positions are byte positions.
    const auto expectedField = [](const QString &text, const QString &field) -> QByteArray {
        // Case-insensitive matching stands in for the ASCII folding, and escape makes every
        // character of the field name literal.
        const auto opts = QRegularExpression::CaseInsensitiveOption;
        const QString name = QRegularExpression::escape(field);
        const auto open = QRegularExpression(QStringLiteral("<%1>").arg(name), opts).match(text);
        const auto close = QRegularExpression(QStringLiteral("</%1>").arg(name), opts).match(text);
        // The first opening match and the first closing match are compared. A closing tag that
        // starts before the opening tag ends gives an empty value, as in the getPadTag rows.
        if (!open.hasMatch() || !close.hasMatch() || close.capturedStart() < open.capturedEnd())
            return {};
        // toLatin1 turns each character back into the byte it came from, so the comparison with
        // GetPadTag is byte for byte.
        return text.mid(open.capturedEnd(), close.capturedStart() - open.capturedEnd()).toLatin1();
    };

    // The test fails if no file in the collection has a non-empty Program_Name, so a collection of
    // unusable files cannot pass unnoticed.
    int withName = 0;
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
        const QByteArray bytes = file.readAll();
        const QString latin = QString::fromLatin1(bytes);

        // The same file again behind a long comment, as a file with many language
        // sections would be: nothing may change.
        const qsizetype declEnd = bytes.startsWith("<?xml") ? bytes.indexOf("?>") + 2 : 0;
        // Any XML declaration stays first, and the comment of more than 70000 bytes follows it.
        // Each "--" is replaced because XML forbids it inside a comment. The filler names no grab
        // tag, so the expected values stay the same.
        const QByteArray padded = bytes.left(declEnd) + "<!--" +
                                  filler(70'000).replace("--", "__") + "-->" + bytes.mid(declEnd);

        PadFields pad;
        pad.setPadText(bytes);
        PadFields far;
        far.setPadText(padded);
        // Each grab row that names a field is checked in both the plain copy and the padded copy.
        for (const GrabRow &row : GrabTable) {
            // The date row has no tag of its own and is skipped.
            if (!row.field)
                continue;
            const QByteArray expected = expectedField(latin, QString::fromLatin1(row.field));
            const QByteArray got = pad.GetPadTag(row.field);
            QVERIFY2(got == expected,
                     qPrintable(name + QStringLiteral(": ") + QLatin1String(row.field)));
            QVERIFY2(far.GetPadTag(row.field) == expected,
                     qPrintable(name + QStringLiteral(" (padded): ") + QLatin1String(row.field)));
        }

        // The pattern needs at least one character other than "<" after the tag, so empty elements
        // and elements starting with CDATA are not counted.
        const auto nameElement = QRegularExpression(QStringLiteral("<program_name>([^<]+)<"),
                                                    QRegularExpression::CaseInsensitiveOption)
                                     .match(latin);
        if (nameElement.hasMatch()) {
            ++withName;
            QVERIFY2(!pad.GetPadTag("Program_Name").isEmpty(), qPrintable(name));
            // The decoded name must hold no U+FFFD, so each of its bytes must map to a character
            // under whichever encoding is chosen.
            QVERIFY2(!pad.fieldText(3).contains(QChar::ReplacementCharacter), qPrintable(name));
        }
    }
    QVERIFY(withName > 0);
}

void TestPadFields::exampleFillsEveryButton()
{
    // The PAD file shipped for the first run must give every button something to copy,
    // and each description must keep to the length its name promises.
    QFile file(QStringLiteral(QUILLET_EXAMPLES_DIR "/Quillet.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    PadFields pad;
    pad.setPadText(file.readAll());
    // Every grab index is checked, the date slot included.
    for (int i = 0; i < GrabCount; ++i) {
        const QString value = pad.fieldText(i);
        const QString caption = QString::fromLatin1(GrabTable[size_t(i)].caption);
        QVERIFY2(!value.trimmed().isEmpty(), qPrintable(caption));
        bool isLimit = false;
        // Only captions that parse as integers set a limit. The caption "80" gives a limit of 80,
        // and the value must be at most 80 UTF-16 units; "Auth" does not parse, so it sets none.
        const int limit = caption.toInt(&isLimit);
        if (isLimit)
            QVERIFY2(value.size() <= limit, qPrintable(caption));
    }
    // An empty day leaves "//" between month and year, as the "no day" row shows, so this requires
    // a day.
    QVERIFY(!pad.fieldText(GrabDateIndex).contains(QStringLiteral("//")));
    QCOMPARE(pad.fieldText(3), QStringLiteral("Quillet"));
    QCOMPARE(pad.fieldText(4), QStringLiteral("1.0.1"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPadFields)
#include "tst_padfields.moc"
