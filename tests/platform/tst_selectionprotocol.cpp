// SPDX-License-Identifier: MIT
#include "platform/x11/selectionprotocol.h"

#include <QTest>

#include <vector>

using namespace SelectionProtocol;
using std::chrono::milliseconds;

Q_DECLARE_METATYPE(SelectionProtocol::TextTarget)
Q_DECLARE_METATYPE(std::vector<uint32_t>)

namespace {
// Atom numbers as a server might hand them out.
constexpr uint32_t Targets = 300, Utf8 = 301, TextPlainUtf8 = 302, String = 31, Png = 303,
                   Html = 304, Timestamp = 305;
const TextAtoms Atoms{Utf8, TextPlainUtf8, String};

Deadline::Clock::time_point at(int ms)
{
    return Deadline::Clock::time_point(milliseconds(ms));
}
} // namespace

class TestSelectionProtocol : public QObject
{
    Q_OBJECT

private slots:
    void targetChoice_data();
    void targetChoice();
    void decoding_data();
    void decoding();
    void incrAssembly_data();
    void incrAssembly();
    void incrHintIsOnlyAHint();
    void deadline_data();
    void deadline();
};

void TestSelectionProtocol::targetChoice_data()
{
    QTest::addColumn<std::vector<uint32_t>>("offered");
    QTest::addColumn<TextTarget>("chosen");

    using V = std::vector<uint32_t>;
    QTest::newRow("UTF8_STRING first") << V{Targets, String, Utf8, Html} << TextTarget::Utf8String;
    QTest::newRow("UTF8_STRING over text/plain")
        << V{TextPlainUtf8, Utf8} << TextTarget::Utf8String;
    QTest::newRow("text/plain;charset=utf-8 over STRING")
        << V{String, TextPlainUtf8} << TextTarget::TextPlainUtf8;
    QTest::newRow("STRING when that is all") << V{Targets, Timestamp, String} << TextTarget::String;
    QTest::newRow("a picture only") << V{Targets, Timestamp, Png} << TextTarget::None;
    QTest::newRow("nothing offered") << V{} << TextTarget::None;
    QTest::newRow("atom None is no target") << V{0, Png} << TextTarget::None;
}

void TestSelectionProtocol::targetChoice()
{
    QFETCH(std::vector<uint32_t>, offered);
    QFETCH(TextTarget, chosen);
    QCOMPARE(chooseTextTarget(offered, Atoms), chosen);
    if (chosen != TextTarget::None)
        QVERIFY(std::find(offered.begin(), offered.end(), targetAtom(chosen, Atoms)) !=
                offered.end());

    // An atom the server does not know (0) is never taken for a target offered as 0.
    TextAtoms missingUtf8 = Atoms;
    missingUtf8.utf8String = 0;
    std::vector<uint32_t> withZero = offered;
    withZero.push_back(0);
    QVERIFY(chooseTextTarget(withZero, missingUtf8) != TextTarget::Utf8String);
}

void TestSelectionProtocol::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextTarget>("target");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9 \xe2\x82\xac") << TextTarget::Utf8String
                           << QStringLiteral("Caf\u00e9 \u20ac");
    QTest::newRow("text/plain UTF-8")
        << QByteArray("\xe6\x97\xa5") << TextTarget::TextPlainUtf8 << QStringLiteral("\u65e5");
    QTest::newRow("STRING is Latin-1, not UTF-8")
        << QByteArray("Caf\xe9 \xc3\xa9") << TextTarget::String
        << QStringLiteral("Caf\u00e9 \u00c3\u00a9");
    QTest::newRow("malformed UTF-8 becomes replacement characters")
        << QByteArray("a\xff"
                      "b")
        << TextTarget::Utf8String << QStringLiteral("a\ufffdb");
    QTest::newRow("line breaks and NUL kept")
        << QByteArray("a\r\nb\0c", 6) << TextTarget::Utf8String
        << QString::fromUtf8("a\r\nb\0c", 6);
    QTest::newRow("no text target") << QByteArray("abc") << TextTarget::None << QString();
}

void TestSelectionProtocol::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextTarget, target);
    QFETCH(QString, text);
    QCOMPARE(decodeText(bytes.constData(), bytes.size(), target), text);
}

void TestSelectionProtocol::incrAssembly_data()
{
    // Pieces as the owner sends them, "" being the empty piece that ends the text.
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<QByteArray>("whole"); // what comes together when Done
    QTest::addColumn<bool>("tooLarge");

    QTest::newRow("three pieces") << QByteArrayList{"Hel", "lo, ", "world", ""} << qsizetype(100)
                                  << QByteArray("Hello, world") << false;
    QTest::newRow("the empty text")
        << QByteArrayList{""} << qsizetype(100) << QByteArray() << false;
    QTest::newRow("exactly the limit")
        << QByteArrayList{"abcd", "ef", ""} << qsizetype(6) << QByteArray("abcdef") << false;
    QTest::newRow("past the limit")
        << QByteArrayList{"abcd", "efg", ""} << qsizetype(6) << QByteArray() << true;
    QTest::newRow("pieces after the end are ignored")
        << QByteArrayList{"ab", "", "late"} << qsizetype(100) << QByteArray("ab") << false;
}

void TestSelectionProtocol::incrAssembly()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(qsizetype, limit);
    QFETCH(QByteArray, whole);
    QFETCH(bool, tooLarge);

    IncrAssembly incr(0, limit);
    bool sawTooLarge = false;
    for (const QByteArray &piece : pieces) {
        const IncrAssembly::Step step = incr.append(piece.constData(), piece.size());
        if (step == IncrAssembly::Step::TooLarge) {
            sawTooLarge = true;
            break;
        }
        QCOMPARE(step == IncrAssembly::Step::Done, incr.done());
    }
    QCOMPARE(sawTooLarge, tooLarge);
    if (!tooLarge) {
        QVERIFY(incr.done());
        QCOMPARE(incr.takeBytes(), whole);
    }
}

void TestSelectionProtocol::incrHintIsOnlyAHint()
{
    // An owner may announce less than it sends, or far more than it will: neither changes
    // what comes together, and a huge announcement is not taken at its word.
    IncrAssembly small(2, 1000);
    QCOMPARE(small.append("abcdef", 6), IncrAssembly::Step::More);
    QCOMPARE(small.append("", 0), IncrAssembly::Step::Done);
    QCOMPARE(small.bytes(), QByteArray("abcdef"));
    QCOMPARE(small.pieces(), qsizetype(1));

    IncrAssembly huge(quint64(1) << 40, 1000);
    QVERIFY(huge.bytes().capacity() <= 1000);
    QCOMPARE(huge.append("x", 1), IncrAssembly::Step::More);
    QCOMPARE(huge.append("", 0), IncrAssembly::Step::Done);
    QCOMPARE(huge.bytes(), QByteArray("x"));
}

void TestSelectionProtocol::deadline_data()
{
    // Progress at the given times (ms), then a look at the clock.
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("now");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("waitMs");

    QTest::newRow("not started") << QList<int>{} << 5000 << false << -1;
    QTest::newRow("just asked") << QList<int>{0} << 0 << false << 1000;
    QTest::newRow("part way") << QList<int>{100} << 400 << false << 700;
    QTest::newRow("on the deadline") << QList<int>{100} << 1100 << true << 0;
    QTest::newRow("long past") << QList<int>{0} << 60000 << true << 0;
    QTest::newRow("progress restarts it") << QList<int>{0, 900, 1800} << 2700 << false << 100;
    QTest::newRow("no progress after the last") << QList<int>{0, 900} << 1901 << true << 0;
}

void TestSelectionProtocol::deadline()
{
    QFETCH(QList<int>, progress);
    QFETCH(int, now);
    QFETCH(bool, expired);
    QFETCH(int, waitMs);

    Deadline d(NoProgressDeadline);
    for (int t : progress)
        d.progress(at(t));
    QCOMPARE(d.running(), !progress.isEmpty());
    QCOMPARE(d.expired(at(now)), expired);
    QCOMPARE(d.waitMs(at(now)), waitMs);
    d.stop();
    QVERIFY(!d.expired(at(now)));
    QCOMPARE(d.waitMs(at(now)), -1);
}

QTEST_APPLESS_MAIN(TestSelectionProtocol)
#include "tst_selectionprotocol.moc"
