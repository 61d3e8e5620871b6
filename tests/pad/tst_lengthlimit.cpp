// SPDX-License-Identifier: MIT
#include "pad/lengthlimit.h"
#include "pad/padfields.h"

#include <QTest>

#include <map>

namespace {

// The buttons whose field the PAD format gives a length, by index.
const std::map<int, int> Limits = {
    {0, 40},               // Auth, Company_Name
    {3, 40},               // Title, Program_Name
    {6, 45},               // the descriptions
    {7, 80},               //
    {8, 250},              //
    {9, 450},              //
    {10, 2000}, {21, 100}, // Req, Program_System_Requirements
};

} // namespace

class TestLengthLimit : public QObject
{
    Q_OBJECT

private slots:
    void over_data();
    void over();
    void countedAsFormsCount_data();
    void countedAsFormsCount();
};

void TestLengthLimit::over_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qsizetype>("formLength");
    QTest::addColumn<qsizetype>("over");

    for (int i = 0; i < GrabCount; ++i) {
        const char *caption = GrabTable[size_t(i)].caption;
        const auto found = Limits.find(i);
        if (found == Limits.end()) {
            // Buttons without a limit are never over.
            QTest::addRow("%s has no limit", caption) << i << qsizetype(3000) << qsizetype(0);
            continue;
        }
        const int limit = found->second;
        QTest::addRow("%s below", caption) << i << qsizetype(limit - 1) << qsizetype(0);
        QTest::addRow("%s at", caption) << i << qsizetype(limit) << qsizetype(0);
        QTest::addRow("%s above", caption) << i << qsizetype(limit + 1) << qsizetype(1);
        QTest::addRow("%s far above", caption) << i << qsizetype(limit + 37) << qsizetype(37);
    }
    QTest::newRow("before the table") << -1 << qsizetype(3000) << qsizetype(0);
    QTest::newRow("after the table") << GrabCount << qsizetype(3000) << qsizetype(0);
}

void TestLengthLimit::over()
{
    QFETCH(int, index);
    QFETCH(qsizetype, formLength);
    QFETCH(qsizetype, over);
    QCOMPARE(LengthLimit::over(index, formLength), over);
    const auto found = Limits.find(index);
    QCOMPARE(LengthLimit::limitOf(index), found == Limits.end() ? 0 : found->second);
}

void TestLengthLimit::countedAsFormsCount_data()
{
    QTest::addColumn<QByteArray>("text"); // the whole file
    QTest::addColumn<int>("index");
    QTest::addColumn<qsizetype>("formLength");
    QTest::addColumn<qsizetype>("over");

    const auto element = [](const char *tag, const QByteArray &value) -> QByteArray {
        return "<" + QByteArray(tag) + ">" + value + "</" + QByteArray(tag) + ">";
    };
    const QByteArray smile = "\xF0\x9F\x98\x80"; // U+1F600: one character, two UTF-16 units
    const QByteArray eAcute = "\xC3\xA9";        // U+00E9: two bytes, one unit

    // A title of 40 characters that a form of maxlength 40 cuts: the emoji counts twice.
    QTest::newRow("Title 40 characters with an emoji")
        << element("Program_Name", QByteArray(39, 'a') + smile) << 3 << qsizetype(41)
        << qsizetype(1);
    QTest::newRow("Title 40 plain")
        << element("Program_Name", QByteArray(40, 'a')) << 3 << qsizetype(40) << qsizetype(0);
    // The decoded text counts, not the escapes as written (44 characters).
    QTest::newRow("Title escaped")
        << element("Program_Name", QByteArray(36, 'a') + "&amp;" + QByteArray(3, 'b')) << 3
        << qsizetype(40) << qsizetype(0);
    QTest::newRow("Title of two-byte letters")
        << element("Program_Name", eAcute.repeated(40)) << 3 << qsizetype(40) << qsizetype(0);
    // A file that is not UTF-8 is Windows-1252: one byte, one character.
    QTest::newRow("Title in Windows-1252")
        << element("Program_Name", QByteArray(41, '\xE9')) << 3 << qsizetype(41) << qsizetype(1);
    // A raw CRLF is one line break, and so are the two references "&#13;&#10;".
    QTest::newRow("Title with a CRLF")
        << element("Program_Name", QByteArray(20, 'a') + "\r\n" + QByteArray(20, 'b')) << 3
        << qsizetype(41) << qsizetype(1);
    QTest::newRow("Title with CR and LF references")
        << element("Program_Name", QByteArray(20, 'a') + "&#13;&#10;" + QByteArray(19, 'b')) << 3
        << qsizetype(40) << qsizetype(0);
    // Nothing is trimmed: a form gets the blanks a paste gives it.
    QTest::newRow("Auth with blanks around")
        << element("Company_Name", "  " + QByteArray(38, 'c') + " ") << 0 << qsizetype(41)
        << qsizetype(1);
    QTest::newRow("Auth with an emoji") << element("Company_Name", QByteArray(37, 'c') + smile) << 0
                                        << qsizetype(39) << qsizetype(0);
    QTest::newRow("Req 101 units")
        << element("Program_System_Requirements", QByteArray(99, 'r') + smile) << 21
        << qsizetype(101) << qsizetype(1);
    QTest::newRow("Req 100") << element("Program_System_Requirements", QByteArray(100, 'r')) << 21
                             << qsizetype(100) << qsizetype(0);
    QTest::newRow("45 with two emoji")
        << element("Char_Desc_45", QByteArray(43, 'd') + smile + smile) << 6 << qsizetype(47)
        << qsizetype(2);
}

void TestLengthLimit::countedAsFormsCount()
{
    QFETCH(QByteArray, text);
    QFETCH(int, index);
    QFETCH(qsizetype, formLength);
    QFETCH(qsizetype, over);

    PadFields pad;
    pad.setPadText(text);
    QCOMPARE(pad.formLength(index), formLength);
    QCOMPARE(LengthLimit::over(index, pad.formLength(index)), over);
}

QTEST_APPLESS_MAIN(TestLengthLimit)
#include "tst_lengthlimit.moc"
