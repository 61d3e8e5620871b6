// SPDX-License-Identifier: MIT
#include "pad/lengthlimit.h"
#include "pad/padfields.h"

#include <QTest>

namespace {

// n characters of filler made of unit, which stands for one character.
QString repeated(const QString &unit, int n)
{
    QString out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

} // namespace

class TestLengthLimit : public QObject
{
    Q_OBJECT

private slots:
    void limits();
    void over_data();
    void over();
};

void TestLengthLimit::limits()
{
    // The five description buttons carry their limit in their caption; no other has one.
    for (int i = 0; i < GrabCount; ++i) {
        const QString caption = QString::fromLatin1(GrabTable[size_t(i)].caption);
        const QString field = QString::fromLatin1(GrabTable[size_t(i)].field);
        if (field.startsWith(QLatin1String("Char_Desc_"))) {
            QCOMPARE(LengthLimit::limitOf(i), caption.toInt());
            QCOMPARE(field, QStringLiteral("Char_Desc_") + caption);
        } else {
            QCOMPARE(LengthLimit::limitOf(i), 0);
        }
    }
    QCOMPARE(LengthLimit::limitOf(-1), 0);
    QCOMPARE(LengthLimit::limitOf(GrabCount), 0);
}

void TestLengthLimit::over_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("over");

    const QString pen = QStringLiteral("\U0001F58B"); // two UTF-16 units, one character
    const int indexes[] = {6, 7, 8, 9, 10};
    const int limits[] = {45, 80, 250, 450, 2000};
    for (int k = 0; k < 5; ++k) {
        const int i = indexes[k];
        const int limit = limits[k];
        QTest::addRow("%d below", limit)
            << i << repeated(QStringLiteral("a"), limit - 1) << qsizetype(0);
        QTest::addRow("%d at", limit) << i << repeated(QStringLiteral("a"), limit) << qsizetype(0);
        QTest::addRow("%d above", limit)
            << i << repeated(QStringLiteral("a"), limit + 1) << qsizetype(1);
        QTest::addRow("%d far above", limit)
            << i << repeated(QStringLiteral("a"), limit + 37) << qsizetype(37);
        // Counted in code points: at the limit in characters, above it in UTF-16 units.
        QTest::addRow("%d at, beyond U+FFFF", limit) << i << repeated(pen, limit) << qsizetype(0);
        QTest::addRow("%d above, beyond U+FFFF", limit)
            << i << repeated(pen, limit + 1) << qsizetype(1);
    }
    // Blanks and line breaks count: the form receives them too.
    QTest::newRow("blanks count") << 6
                                  << QString(QStringLiteral(" ") +
                                             repeated(QStringLiteral("a"), 45))
                                  << qsizetype(1);
    QTest::newRow("line break counts")
        << 6 << QString(repeated(QStringLiteral("a"), 44) + QStringLiteral("\r\n")) << qsizetype(1);
    // A lone surrogate is one character.
    QTest::newRow("lone surrogate")
        << 6 << QString(repeated(QStringLiteral("a"), 45) + QChar(0xD800)) << qsizetype(1);
    // Buttons without a limit are never over.
    QTest::newRow("Title") << 3 << repeated(QStringLiteral("a"), 3000) << qsizetype(0);
    QTest::newRow("Key") << 11 << repeated(QStringLiteral("a"), 3000) << qsizetype(0);
}

void TestLengthLimit::over()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(qsizetype, over);
    QCOMPARE(LengthLimit::over(index, text), over);
}

QTEST_APPLESS_MAIN(TestLengthLimit)
#include "tst_lengthlimit.moc"
