// SPDX-License-Identifier: MIT
#include "pad/formlength.h"

#include <QTest>

class TestFormLength : public QObject
{
    Q_OBJECT

private slots:
    void units_data();
    void units();
};

// Rows give the length a browser form counts, with a test emoji counting as two UTF-16 units: "a"
// + 2 + "bcdef" is 8.
void TestFormLength::units_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");

    // The rows measured with Debian's Chromium, <input maxlength=6> and <textarea>.
    QTest::newRow("emoji counts twice") << QStringLiteral(u"a\U0001F600bcdef") << qsizetype(8);
    // Six letters plus two CRLF breaks counted once each give 8.
    QTest::newRow("CRLF counts once") << u"ab\r\ncd\r\nef"_qs << qsizetype(8);
    QTest::newRow("LF counts once") << u"ab\ncd\nef"_qs << qsizetype(8);
    // A lone CR is one break: a, b, break, c, d is 5.
    QTest::newRow("lone CR counts once") << u"ab\rcd"_qs << qsizetype(5);
    // CR followed by CRLF is two breaks: a, CR, CRLF, b is 4.
    QTest::newRow("CR CR LF: two breaks") << u"a\r\r\nb"_qs << qsizetype(4);
    // LF then CR is not one pair, so it counts as two breaks.
    QTest::newRow("LF CR: two breaks") << u"a\n\rb"_qs << qsizetype(4);
    QTest::newRow("CR at the end") << u"ab\r"_qs << qsizetype(3);
    // A combining accent is its own unit, so "e" with U+0301 counts 2.
    QTest::newRow("combining accent is a unit") << QStringLiteral(u"e\u0301") << qsizetype(2);
    QTest::newRow("empty") << QString() << qsizetype(0);
}

void TestFormLength::units()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    // FormLength::units is checked alone here, without any PAD text.
    QCOMPARE(FormLength::units(text), expected);
}

QTEST_GUILESS_MAIN(TestFormLength)
#include "tst_formlength.moc"
