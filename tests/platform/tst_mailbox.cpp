// SPDX-License-Identifier: MIT
#include "platform/mailbox.h"

#include <QTest>

#include <memory>

// The hand-off between threads: the receiver is woken once for what arrives in an empty box,
// takes everything at once, and nothing gets in after close().
class TestMailbox : public QObject
{
    Q_OBJECT

private slots:
    void putsWakeOnceAndTakeAllEmpties();
    void closedBoxRefusesAndWakesNoOne();
};

void TestMailbox::putsWakeOnceAndTakeAllEmpties()
{
    int wakes = 0;
    Mailbox<std::unique_ptr<int>> box([&wakes] { ++wakes; });
    QVERIFY(box.put(std::make_unique<int>(1)));
    QVERIFY(box.put(std::make_unique<int>(2)));
    // The receiver is already due to take both: one wake.
    QCOMPARE(wakes, 1);
    std::deque<std::unique_ptr<int>> taken = box.takeAll();
    QCOMPARE(taken.size(), size_t(2));
    QCOMPARE(*taken[0], 1);
    QCOMPARE(*taken[1], 2);
    QVERIFY(box.takeAll().empty());
    // Empty again: the next value wakes the receiver anew.
    QVERIFY(box.put(std::make_unique<int>(3)));
    QCOMPARE(wakes, 2);
}

void TestMailbox::closedBoxRefusesAndWakesNoOne()
{
    int wakes = 0;
    auto value = std::make_shared<int>(7);
    Mailbox<std::shared_ptr<int>> box([&wakes] { ++wakes; });
    QVERIFY(box.put(value));
    box.close();
    // What waited is dropped, not kept for a receiver that is gone.
    QCOMPARE(value.use_count(), 1);
    QVERIFY(!box.put(value));
    QCOMPARE(wakes, 1);
    QCOMPARE(value.use_count(), 1);
    QVERIFY(box.takeAll().empty());
}

QTEST_APPLESS_MAIN(TestMailbox)
#include "tst_mailbox.moc"
