// SPDX-License-Identifier: MIT
#include "rules/textlayout.h"
#include "rules/textmetrics.h"

#include <QTest>

namespace {
// Every character that draws alone is 10 px wide; a shaped piece is as wide as its
// characters and one pixel more, so that the tests see which way a piece was measured.
class FakeMetrics : public TextMetrics
{
public:
    explicit FakeMetrics(int *shaped = nullptr) : m_shaped(shaped) {}
    double advance(char16_t) override { return 10; }
    double width(const QString &text) override
    {
        if (m_shaped)
            ++*m_shaped;
        return 10.0 * double(text.size()) + 1;
    }

private:
    int *m_shaped;
};

TextLayout layOut(const QString &text, int *shaped = nullptr)
{
    TextLayouter layouter(std::make_unique<FakeMetrics>(shaped));
    return *layouter.layOut(text);
}
} // namespace

class TestTextLayout : public QObject
{
    Q_OBJECT

private slots:
    void widthAndPieces_data();
    void widthAndPieces();
    void piecesBreakAfterBlanks();
    void findsPieceAtX();
    void cancelledGivesNothing();
};

void TestTextLayout::widthAndPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("shapedPieces");

    QTest::newRow("empty") << QString() << 0.0 << 0;
    QTest::newRow("plain") << QStringLiteral("abc") << 30.0 << 0;
    QTest::newRow("line break mark draws alone") << QStringLiteral("a\x7f"
                                                                   "b")
                                                 << 30.0 << 0;
    // A tab reaches to the next multiple of 80 px from the text's start.
    QTest::newRow("tab") << QStringLiteral("ab\tc") << 90.0 << 0;
    QTest::newRow("tab on a stop") << (QString(8, u'a') + QStringLiteral("\tb")) << 170.0 << 0;
    QTest::newRow("a mark makes its piece shaped") << QStringLiteral("e\u0301x") << 31.0 << 1;
    QTest::newRow("long text: one piece per 256 characters") << QString(1000, u'a') << 10000.0 << 0;
    QTest::newRow("long combining text: every piece shaped")
        << QStringLiteral("e\u0301").repeated(300) << 6003.0 << 3;
}

void TestTextLayout::widthAndPieces()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, shapedPieces);
    int shaped = 0;
    const TextLayout layout = layOut(text, &shaped);
    QCOMPARE(layout.text(), text);
    QCOMPARE(layout.width(), width);
    QCOMPARE(shaped, shapedPieces);
    // The pieces cover the text exactly, in order, from x = 0.
    QCOMPARE(layout.pieceX(0), 0.0);
    qsizetype next = 0;
    for (qsizetype k = 0; k < layout.pieceCount(); ++k) {
        QCOMPARE(layout.pieceStart(k), next);
        QVERIFY(layout.pieceEnd(k) > layout.pieceStart(k));
        QVERIFY(layout.pieceX(k + 1) >= layout.pieceX(k));
        next = layout.pieceEnd(k);
    }
    QCOMPARE(next, text.size());
}

void TestTextLayout::piecesBreakAfterBlanks()
{
    // Words are never cut in two where blanks allow, and a piece never starts on a mark.
    const QString words = QStringLiteral("word\u0301s and more ").repeated(200);
    const TextLayout layout = layOut(words);
    QVERIFY(layout.pieceCount() > 5);
    for (qsizetype k = 1; k < layout.pieceCount(); ++k) {
        QCOMPARE(words.at(layout.pieceStart(k) - 1), QChar(u' '));
        QVERIFY(!words.at(layout.pieceStart(k)).isMark());
    }
    // Line breaks show as marks.
    const TextLayout marks = layOut(QStringLiteral("a\x7f"));
    QCOMPARE(marks.shownPiece(0), QStringLiteral("a\u23ce"));
}

void TestTextLayout::findsPieceAtX()
{
    const TextLayout layout = layOut(QString(1000, u'a'));
    QCOMPARE(layout.pieceAt(-50), qsizetype(0));
    QCOMPARE(layout.pieceAt(0), qsizetype(0));
    for (qsizetype k = 0; k < layout.pieceCount(); ++k) {
        QCOMPARE(layout.pieceAt(layout.pieceX(k)), k);
        QCOMPARE(layout.pieceAt(layout.pieceX(k + 1) - 0.5), k);
    }
    // At the text's end and beyond it: the last piece, never the end itself (a text of
    // zero-width characters ends where it starts).
    QCOMPARE(layout.pieceAt(layout.width()), layout.pieceCount() - 1);
    QCOMPARE(layout.pieceAt(layout.width() + 50), layout.pieceCount() - 1);
}

void TestTextLayout::cancelledGivesNothing()
{
    TextLayouter layouter(std::make_unique<FakeMetrics>());
    int asked = 0;
    const QString text(1 << 20, u'a');
    QVERIFY(!layouter.layOut(text, [&] { return ++asked >= 3; }));
    QCOMPARE(asked, 3);
    // Asked now and then, not for every character.
    QVERIFY(layouter.layOut(text, [&] { return false; }));
}

QTEST_APPLESS_MAIN(TestTextLayout)
#include "tst_textlayout.moc"
