// SPDX-License-Identifier: MIT
#include "pad/lengthlimit.h"
#include "pad/padfields.h"

#include <QTest>

class TestLengthLimit : public QObject
{
    Q_OBJECT

private slots:
    void over_data();
    void over();
};

void TestLengthLimit::over_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qsizetype>("characters"); // of the decoded text
    QTest::addColumn<qsizetype>("over");

    const int indexes[] = {6, 7, 8, 9, 10};
    const int limits[] = {45, 80, 250, 450, 2000};
    for (int k = 0; k < 5; ++k) {
        const int i = indexes[k];
        const int limit = limits[k];
        QTest::addRow("%d below", limit) << i << qsizetype(limit - 1) << qsizetype(0);
        QTest::addRow("%d at", limit) << i << qsizetype(limit) << qsizetype(0);
        QTest::addRow("%d above", limit) << i << qsizetype(limit + 1) << qsizetype(1);
        QTest::addRow("%d far above", limit) << i << qsizetype(limit + 37) << qsizetype(37);
    }
    // Buttons without a limit are never over.
    QTest::newRow("Title") << 3 << qsizetype(3000) << qsizetype(0);
    QTest::newRow("Key") << 11 << qsizetype(3000) << qsizetype(0);
    QTest::newRow("before the table") << -1 << qsizetype(3000) << qsizetype(0);
    QTest::newRow("after the table") << GrabCount << qsizetype(3000) << qsizetype(0);
}

void TestLengthLimit::over()
{
    QFETCH(int, index);
    QFETCH(qsizetype, characters);
    QFETCH(qsizetype, over);
    QCOMPARE(LengthLimit::over(index, characters), over);
}

QTEST_APPLESS_MAIN(TestLengthLimit)
#include "tst_lengthlimit.moc"
