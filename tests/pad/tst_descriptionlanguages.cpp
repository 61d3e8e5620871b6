// SPDX-License-Identifier: MIT
#include "support/fakeclipboard.h"
#include "support/testfiles.h"
#include "pad/padfields.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Wraps the given blocks in a minimal PAD document with a Program_Name, so each row only spells
// out the contents of Program_Descriptions.
QByteArray descriptions(const QByteArray &blocks)
{
    return "<XML_DIZ_INFO><Program_Info><Program_Name>P</Program_Name></Program_Info>"
           "<Program_Descriptions>" +
           blocks + "</Program_Descriptions></XML_DIZ_INFO>";
}

} // namespace

class TestDescriptionLanguages : public QObject
{
    Q_OBJECT

private slots:
    void languages_data();
    void languages();
    void chosenLanguage_data();
    void chosenLanguage();
    void choiceKeptAcrossFiles();
    void corpus_data();
    void corpus();
};

void TestDescriptionLanguages::languages_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    // The test file's third block is named in capitals, and the name is listed exactly as written.
    QTest::newRow("three languages, one with attributes")
        << readTestData(QStringLiteral("pad/threelanguages.xml"))
        << QStringList{u"English"_qs, u"German"_qs, u"FRENCH"_qs};
    QTest::newRow("one language") << descriptions("<English><Keywords>a</Keywords></English>")
                                  << QStringList{u"English"_qs};
    // Keywords outside Program_Descriptions does not make a language: the list is empty.
    QTest::newRow("no Program_Descriptions")
        << QByteArray("<XML_DIZ_INFO><Keywords>a</Keywords></XML_DIZ_INFO>") << QStringList();
    // A block whose description elements are all empty-element tags still counts as a language.
    QTest::newRow("empty elements make a language")
        << descriptions("<English><Keywords>a</Keywords></English>"
                        "<German><Keywords /><Char_Desc_45/></German>")
        << QStringList{u"English"_qs, u"German"_qs};
    QTest::newRow("only an empty Keywords element")
        << descriptions("<English><Keywords/></English>") << QStringList{u"English"_qs};
    // An empty element with no description children, placed before the blocks, is not a language.
    QTest::newRow("empty element before the blocks")
        << descriptions("<Notes/><English><Keywords>a</Keywords></English>"
                        "<German><Keywords>b</Keywords></German>")
        << QStringList{u"English"_qs, u"German"_qs};
    // Any description element is enough; Keywords is not required.
    QTest::newRow("block without Keywords")
        << descriptions("<English><Char_Desc_80>x</Char_Desc_80></English>")
        << QStringList{u"English"_qs};
    QTest::newRow("keywords with an attribute count")
        << descriptions("<Dutch><Keywords lang=\"nl\">x</Keywords></Dutch>")
        << QStringList{u"Dutch"_qs};
    // Tags match whatever their case, closing tags need not match the opening tag's case, and the
    // language names keep their original spelling.
    QTest::newRow("names in odd case, tags in any case")
        << descriptions("<eNGLISH><KEYWORDS>a</KEYWORDS></english><gErMaN><char_DESC_45>b"
                        "</char_desc_45></GERMAN>")
        << QStringList{u"eNGLISH"_qs, u"gErMaN"_qs};
    // Notes has children but none is a description, and Empty has none, so only English is listed.
    QTest::newRow("child without descriptions is no language")
        << descriptions("<Notes><Remark>x</Remark></Notes><English><Keywords>a</Keywords>"
                        "</English><Empty/>")
        << QStringList{u"English"_qs};
    // "Keywordset" only begins like Keywords, so it is not taken as one, and the file has no
    // language at all.
    QTest::newRow("keyword-like names are not keywords")
        << descriptions("<English><Keywordset>a</Keywordset></English>") << QStringList();
    // Markup inside a comment, a processing instruction or CDATA must not be read as language
    // blocks.
    QTest::newRow("comment, CDATA and instruction between blocks")
        << descriptions("<!-- <Fake><Keywords>x</Keywords></Fake> --><?pi <Odd>?>"
                        "<![CDATA[<Fake2><Keywords>y</Keywords></Fake2>]]>"
                        "<English><Keywords>a</Keywords></English>")
        << QStringList{u"English"_qs};
    // Only direct children of Program_Descriptions are languages; Inner inside English is not
    // listed.
    QTest::newRow("grandchildren are not languages")
        << descriptions("<English><Keywords>a</Keywords><Inner><Keywords>b</Keywords></Inner>"
                        "</English>")
        << QStringList{u"English"_qs};
    // An unclosed block is taken to run to the end of the text and still counts.
    QTest::newRow("block never closed runs to the end")
        << descriptions("<English><Keywords>a</Keywords>") << QStringList{u"English"_qs};
    QTest::newRow("stray closing tag between blocks")
        << descriptions("</Old><English><Keywords>a</Keywords></English>")
        << QStringList{u"English"_qs};
    // The byte E7 is not valid UTF-8, so the name is read as Windows-1252 and becomes "Français".
    // The literal is split after \xE7 because 'a' is a hex digit and would otherwise become part
    // of the escape.
    QTest::newRow("Windows-1252 name") << descriptions("<Fran\xE7"
                                                       "ais><Keywords>a</Keywords></Fran\xE7"
                                                       "ais>")
                                       << QStringList{QStringLiteral(u"Fran\u00E7ais")};
}

void TestDescriptionLanguages::languages()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);

    PadFields pad;
    pad.setPadText(text);
    QCOMPARE(pad.languages(), expected);
    // With no language chosen, index 0 is used. expected.value(0) gives an empty name when the
    // list is empty.
    QCOMPARE(pad.languageIndex(), 0);
    QCOMPARE(pad.languageName(), expected.value(0));
}

// index is a grab-button index. The rows use 3 for Program_Name, 6 to 10 for Char_Desc_45 to
// Char_Desc_2000 and 11 for Keywords. copied is the raw text, decoded has character references
// resolved, and missing says whether the chosen language's block lacks the field.
void TestDescriptionLanguages::chosenLanguage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<bool>("missing");

    const QByteArray three = readTestData(QStringLiteral("pad/threelanguages.xml"));
    QTest::newRow("default: first block")
        << three << QString() << 6 << u"An hourglass for the desktop"_qs
        << u"An hourglass for the desktop"_qs << false;
    // "&#252;" is kept as written in the raw copy and becomes ü in the decoded form.
    QTest::newRow("German 45, plain and decoded")
        << three << u"German"_qs << 6 << u"Eine Sanduhr f&#252;r den Schreibtisch"_qs
        << QStringLiteral(u"Eine Sanduhr f\u00FCr den Schreibtisch") << false;
    // The chosen name "german" matches the German block: names are compared without regard to
    // case.
    QTest::newRow("German keywords") << three << u"german"_qs << 11 << u"Zeitnehmer, Sanduhr"_qs
                                     << u"Zeitnehmer, Sanduhr"_qs << false;
    QTest::newRow("French tags in odd case")
        << three << u"French"_qs << 7 << u"Un sablier qui se retourne tout seul"_qs
        << u"Un sablier qui se retourne tout seul"_qs << false;
    // A field absent from the chosen block gives empty text and is marked missing.
    QTest::newRow("French block without Keywords")
        << three << u"French"_qs << 11 << QString() << QString() << true;
    // A field present but empty also gives empty text, but it is not missing.
    QTest::newRow("French element present but empty")
        << three << u"French"_qs << 8 << QString() << QString() << false;
    QTest::newRow("French lacks 2000")
        << three << u"FRENCH"_qs << 10 << QString() << QString() << true;
    // Program_Name is not a description field, so it is read from the whole file whatever language
    // is chosen.
    QTest::newRow("other fields stay file-wide")
        << three << u"French"_qs << 3 << u"Sandglass"_qs << u"Sandglass"_qs << false;
    // A name with no block falls back to the first block, just as no choice does.
    QTest::newRow("unknown language uses the first")
        << three << u"Klingon"_qs << 6 << u"An hourglass for the desktop"_qs
        << u"An hourglass for the desktop"_qs << false;
    // The first block copies what the whole file holds, as today: a field it lacks comes
    // from wherever the file has it first.
    QTest::newRow("first language copies file-wide")
        << descriptions("<English><Char_Desc_45>e</Char_Desc_45></English>"
                        "<German><Keywords>k</Keywords></German>")
        << u"English"_qs << 11 << u"k"_qs << u"k"_qs << false;
    // For a language other than the first, only its own block is searched. The Keywords outside
    // every block is ignored, so German's Keywords is missing.
    QTest::newRow("second language looks in its block only")
        << descriptions("<Keywords>outside</Keywords>"
                        "<English><Keywords>e</Keywords></English>"
                        "<German><Char_Desc_45>g</Char_Desc_45></German>")
        << u"German"_qs << 11 << QString() << QString() << true;
    // An empty-element tag is the field, empty: it copies the empty text and is not missing.
    QTest::newRow("empty-element tags are there")
        << descriptions("<English><Keywords>e</Keywords></English>"
                        "<German><Char_Desc_45 /><Keywords/></German>")
        << u"German"_qs << 6 << QString() << QString() << false;
    // An empty Char_Desc_450 inside the block is not taken for Char_Desc_45. The file-level
    // Char_Desc_45 after the blocks is not used for German either.
    QTest::newRow("an empty 450 is no 45")
        << descriptions("<English><Keywords>e</Keywords></English>"
                        "<German><Keywords>g</Keywords><Char_Desc_450 /></German>"
                        "<Char_Desc_45/>")
        << u"German"_qs << 6 << QString() << QString() << true;
    // Char_Desc_45 is not found in Char_Desc_450, within a block as in the whole file.
    QTest::newRow("45 not found in 450 of the block")
        << descriptions("<English><Keywords>e</Keywords></English>"
                        "<German><Char_Desc_450>long</Char_Desc_450></German>"
                        "<Char_Desc_45>outside</Char_Desc_45>")
        << u"German"_qs << 6 << QString() << QString() << true;
}

void TestDescriptionLanguages::chosenLanguage()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, language);
    QFETCH(int, index);
    QFETCH(QString, copied);
    QFETCH(QString, decoded);
    QFETCH(bool, missing);

    PadFields pad;
    // The language is chosen before any text is set: the choice is kept and applied once the text
    // arrives.
    pad.setLanguage(language);
    pad.setPadText(text);
    QCOMPARE(pad.fieldText(index), copied);
    QCOMPARE(pad.fieldText(index, FieldForm::Decoded), decoded);
    // Both length checks count code points (the UCS-4 size), not UTF-16 units.
    QCOMPARE(pad.fieldLength(index), copied.toUcs4().size());
    QCOMPARE(pad.decodedLength(index), decoded.toUcs4().size());
    QCOMPARE(pad.missingInLanguage(index), missing);

    // Each GrabField clears the clipboard and then sets it, so two grabs log four entries: raw
    // first, then decoded.
    FakeClipboard clipboard;
    pad.GrabField(index, clipboard);
    pad.GrabField(index, clipboard, FieldForm::Decoded);
    QCOMPARE(clipboard.log,
             QStringList({u"clear"_qs, u"set:"_qs + copied, u"clear"_qs, u"set:"_qs + decoded}));
}

void TestDescriptionLanguages::choiceKeptAcrossFiles()
{
    // The choice is a name: it applies to each file that has the language, and a file
    // without it uses its first block without forgetting the choice.
    PadFields pad;
    pad.setPadText(readTestData(QStringLiteral("pad/threelanguages.xml")));
    pad.setLanguage(u"German"_qs);
    // German is the second block of the test file, so its index is 1.
    QCOMPARE(pad.languageIndex(), 1);

    pad.setPadText(descriptions("<English><Keywords>e</Keywords></English>"));
    // This file has no German, so its first block is used. wantedLanguage still reports German
    // afterwards.
    QCOMPARE(pad.languageIndex(), 0);
    QCOMPARE(pad.languageName(), u"English"_qs);
    QCOMPARE(pad.fieldText(11), u"e"_qs);
    QCOMPARE(pad.wantedLanguage(), u"German"_qs);

    // GERMAN is not the first block here, yet it is chosen because the kept name matches it
    // without regard to case.
    pad.setPadText(descriptions("<GERMAN><Keywords>g</Keywords></GERMAN>"
                                "<English><Keywords>e</Keywords></English>"));
    QCOMPARE(pad.languageName(), u"GERMAN"_qs);
    QCOMPARE(pad.fieldText(11), u"g"_qs);

    pad.setPadText(readTestData(QStringLiteral("pad/threelanguages.xml")));
    QCOMPARE(pad.languageName(), u"German"_qs);
    // Clearing the choice goes back to the first block of the current file.
    pad.setLanguage(QString());
    QCOMPARE(pad.languageName(), u"English"_qs);
}

void TestDescriptionLanguages::corpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    const QStringList english{u"English"_qs};
    const QStringList englishGerman{u"English"_qs, u"German"_qs};
    const QStringList germanEnglish{u"German"_qs, u"English"_qs};
    // Each row pairs a numbered file of the real-file collection with the languages expected in
    // it, in file order.
    const QList<std::pair<const char *, QStringList>> rows = {
        {"01", english},       {"02", english},       {"03", english}, {"04", english},
        {"05", englishGerman}, {"06", englishGerman}, {"07", english}, {"08", english},
        {"09", english},       {"10", germanEnglish}, {"11", english}, {"12", english},
        {"13", germanEnglish}, {"14", english},       {"15", english},
    };
    // The name is both the row's tag and, converted, the file column.
    for (const auto &[file, expected] : rows)
        QTest::newRow(file) << QString::fromLatin1(file) << expected;
}

void TestDescriptionLanguages::corpus()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    // padCorpusFile gives an empty path when the collection is absent, and then the row is skipped
    // rather than failed.
    const QString path = padCorpusFile(file);
    if (path.isEmpty())
        QSKIP("no collection of real PAD files on this machine");
    const QByteArray bytes = readTestFile(path);

    PadFields pad;
    pad.setPadText(bytes);
    QCOMPARE(pad.languages(), expected);

    // The first language copies byte for byte what GetPadTag gives for the whole file.
    for (int i = 0; i < GrabCount; ++i) {
        // The date button is left out: its value is built from several parts rather than copied
        // from one tag, so GetPadTag has nothing to compare it with.
        if (i != GrabDateIndex)
            QCOMPARE(pad.fieldValue(i), pad.GetPadTag(GrabTable[size_t(i)].field));
    }

    // Every other language copies from its own block: compared with what a regular
    // expression finds in the text between that language's tags.
    const QString latin = QString::fromLatin1(bytes);
    const auto opts =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    for (int k = 1; k < expected.size(); ++k) {
        const QString name = expected[k];
        const QRegularExpressionMatch block =
            QRegularExpression(QStringLiteral("<%1>(.*?)</%1>").arg(name), opts).match(latin);
        QVERIFY(block.hasMatch());
        pad.setLanguage(name);
        for (int i = GrabFirstDescription; i <= GrabLastDescription; ++i) {
            const QString field = QString::fromLatin1(GrabTable[size_t(i)].field);
            // The field's first element inside the block. When there is none, the capture is empty
            // and the copied value must be empty too.
            const QRegularExpressionMatch value =
                QRegularExpression(QStringLiteral("<%1>(.*?)</%1>").arg(field), opts)
                    .match(block.captured(1));
            QCOMPARE(pad.fieldValue(i), value.captured(1).toLatin1());
            const bool emptyTag = QRegularExpression(QStringLiteral("<%1\\s*/>").arg(field), opts)
                                      .match(block.captured(1))
                                      .hasMatch();
            // A field counts as missing only when the block has neither a full element nor an
            // empty-element tag for it.
            QCOMPARE(pad.missingInLanguage(i), !value.hasMatch() && !emptyTag);
        }
        // The choice is cleared so that each language starts again from the first block.
        pad.setLanguage(QString());
    }
}

QTEST_GUILESS_MAIN(TestDescriptionLanguages)
#include "tst_descriptionlanguages.moc"
