// SPDX-License-Identifier: MIT
#include "platform/x11/selectionprotocol.h"

#include <QTest>

#include <vector>

using namespace SelectionProtocol;

// Checks the pure parts of the X11 selection code with table-driven Qt tests: which text target to
// ask for among the offered atoms, how received bytes become text for each target, how pieces sent
// one after another are put together under a size limit, and when a no-progress deadline runs out
// and how long to wait for it. Each test feeds its rows to one function and compares the answer.
// Atom numbers are fixed constants, and times are built from millisecond offsets on the Deadline
// clock, so no server or real clock is involved.
Q_DECLARE_METATYPE(SelectionProtocol::TextTarget)
Q_DECLARE_METATYPE(std::vector<uint32_t>)

namespace {
// Atom numbers as a server might hand them out.
constexpr uint32_t Targets = 300, Utf8 = 301, TextPlainUtf8 = 302, String = 31, Png = 303,
                   Html = 304, Timestamp = 305;
// Only the three text atoms are given, so Targets, Timestamp, Png and Html can never be matched as
// text targets.
const TextAtoms Atoms{Utf8, TextPlainUtf8, String};

// Turns fractional milliseconds since the clock's epoch into a time_point; duration_cast truncates
// to the clock's tick, so 1099.5 stays apart from 1100 only where that tick is finer than a
// millisecond.
Deadline::Clock::time_point at(double ms)
{
    return Deadline::Clock::time_point(std::chrono::duration_cast<Deadline::Clock::duration>(
        std::chrono::duration<double, std::milli>(ms)));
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
    void deadline_data();
    void deadline();
};

void TestSelectionProtocol::targetChoice_data()
{
    QTest::addColumn<std::vector<uint32_t>>("offered");
    QTest::addColumn<TextTarget>("chosen");

    using V = std::vector<uint32_t>;
    // The preference is UTF8_STRING, then text/plain;charset=utf-8, then STRING, whatever the
    // order offered: here String is listed before Utf8 and still loses.
    QTest::newRow("UTF8_STRING first") << V{Targets, String, Utf8, Html} << TextTarget::Utf8String;
    QTest::newRow("UTF8_STRING over text/plain")
        << V{TextPlainUtf8, Utf8} << TextTarget::Utf8String;
    QTest::newRow("text/plain;charset=utf-8 over STRING")
        << V{String, TextPlainUtf8} << TextTarget::TextPlainUtf8;
    QTest::newRow("STRING when that is all") << V{Targets, Timestamp, String} << TextTarget::String;
    QTest::newRow("a picture only") << V{Targets, Timestamp, Png} << TextTarget::None;
    QTest::newRow("nothing offered") << V{} << TextTarget::None;
    // No atom in Atoms is 0, so an offered 0 matches nothing and Png is not text.
    QTest::newRow("atom None is no target") << V{0, Png} << TextTarget::None;
}

void TestSelectionProtocol::targetChoice()
{
    QFETCH(std::vector<uint32_t>, offered);
    QFETCH(TextTarget, chosen);
    QCOMPARE(chooseTextTarget(offered, Atoms), chosen);
    // Besides the expected choice, the chosen target's atom must be one that was really offered.
    if (chosen != TextTarget::None)
        QVERIFY(std::find(offered.begin(), offered.end(), targetAtom(chosen, Atoms)) !=
                offered.end());

    // An atom the server does not know (0) is never taken for a target offered as 0.
    TextAtoms missingUtf8 = Atoms;
    // A zero utf8String stands for an atom the server lacks; appending 0 to the offers checks that
    // the two zeros are not matched to each other.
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
    // STRING is read as Latin-1, so the bytes C3 A9 give the two characters Ã and ©, not é.
    QTest::newRow("STRING is Latin-1, not UTF-8")
        << QByteArray("Caf\xe9 \xc3\xa9") << TextTarget::String
        << QStringLiteral("Caf\u00e9 \u00c3\u00a9");
    QTest::newRow("malformed UTF-8 becomes replacement characters")
        << QByteArray("a\xff"
                      "b")
        << TextTarget::Utf8String << QStringLiteral("a\ufffdb");
    // The explicit length 6 keeps the embedded NUL and the 'c'; built from the literal alone, the
    // array would end at the NUL.
    QTest::newRow("line breaks and NUL kept")
        << QByteArray("a\r\nb\0c", 6) << TextTarget::Utf8String
        << QString::fromUtf8("a\r\nb\0c", 6);
    // With no text target the result is a null QString.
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
    QTest::addColumn<TextTarget>("target");
    QTest::addColumn<qsizetype>("limit");
    QTest::addColumn<bool>("tooLarge");

    const TextTarget utf8 = TextTarget::Utf8String;
    QTest::newRow("three pieces") << QByteArrayList{"Hel", "lo, ", "world", ""} << utf8
                                  << qsizetype(100) << false;
    QTest::newRow("the empty text") << QByteArrayList{""} << utf8 << qsizetype(100) << false;
    // The limit is reached but not passed here: 4 + 2 = 6 bytes against a limit of 6, while the
    // next row's 4 + 3 = 7 gives TooLarge.
    QTest::newRow("exactly the limit")
        << QByteArrayList{"abcd", "ef", ""} << utf8 << qsizetype(6) << false;
    QTest::newRow("past the limit")
        << QByteArrayList{"abcd", "efg", ""} << utf8 << qsizetype(6) << true;
    // The empty piece ends the text, so the loop below stops there and "late" is never appended.
    QTest::newRow("pieces after the end are ignored")
        << QByteArrayList{"ab", "", "late"} << utf8 << qsizetype(100) << false;
    // Sequences cut between pieces decode as in the whole text, malformed ones included.
    QTest::newRow("euro sign cut after its lead")
        << QByteArrayList{"a\xe2", "\x82\xac", ""} << utf8 << qsizetype(100) << false;
    // The rows with cut UTF-8 compare against decoding the joined bytes, so the assembler has to
    // carry an unfinished sequence over to the next piece, and decode a malformed one as it would
    // in one piece.
    QTest::newRow("four-byte sequence cut in three") << QByteArrayList{"\xf0\x9f", "\x98",
                                                                       "\x80"
                                                                       "b",
                                                                       ""}
                                                     << utf8 << qsizetype(100) << false;
    QTest::newRow("lead without continuation before a piece")
        << QByteArrayList{"a\xe2", "b", ""} << utf8 << qsizetype(100) << false;
    QTest::newRow("sequence cut off at the end")
        << QByteArrayList{"a\xe2\x82", ""} << utf8 << qsizetype(100) << false;
    QTest::newRow("stray continuation bytes")
        << QByteArrayList{"\x80\x80", "\x80\x80\x80", "x", ""} << utf8 << qsizetype(100) << false;
    QTest::newRow("byte order mark inside")
        << QByteArrayList{"a", "\xef\xbb\xbf", "b", ""} << utf8 << qsizetype(100) << false;
    QTest::newRow("malformed four-byte lead cut before a two-byte lead")
        << QByteArrayList{"a\xf0\xc2",
                          "\x80"
                          "b",
                          ""}
        << utf8 << qsizetype(100) << false;
    QTest::newRow("unfinished sequences at a piece's end and the text's end")
        << QByteArrayList{"\xf0\x90", "\xc2", "\xe0\xa0", "\xf4", ""} << utf8 << qsizetype(100)
        << false;
    QTest::newRow("byte order mark at the start, cut")
        << QByteArrayList{"\xef\xbb", "\xbf", "\xef\xbb\xbf", ""} << utf8 << qsizetype(100)
        << false;
    QTest::newRow("Latin-1 in pieces")
        << QByteArrayList{"caf", "\xe9", ""} << TextTarget::String << qsizetype(100) << false;
}

void TestSelectionProtocol::incrAssembly()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(TextTarget, target);
    QFETCH(qsizetype, limit);
    QFETCH(bool, tooLarge);

    IncrAssembly incr(target, limit);
    QByteArray whole;
    IncrAssembly::Step step = IncrAssembly::Step::More;
    // Only pieces answered with More are added to whole; the closing empty piece adds nothing, so
    // whole holds exactly the bytes taken in.
    for (const QByteArray &piece : pieces) {
        step = incr.append(piece.constData(), piece.size());
        if (step != IncrAssembly::Step::More)
            break;
        whole += piece;
    }
    QCOMPARE(step == IncrAssembly::Step::TooLarge, tooLarge);
    // Once it has ended, the answer stays.
    QCOMPARE(incr.append("more", 4), step);
    if (!tooLarge) {
        QCOMPARE(step, IncrAssembly::Step::Done);
        // bytes() has to count every byte taken in, for example 3 + 4 + 5 = 12 in "three pieces".
        QCOMPARE(incr.bytes(), whole.size());
        QCOMPARE(incr.takeText(), decodeText(whole.constData(), whole.size(), target));
    }
}

void TestSelectionProtocol::deadline_data()
{
    // Progress at the given times (ms), then a look at the clock.
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<double>("now"); // ms
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("waitMs");

    // Without any progress the deadline is not running: it never expires and waitMs is -1.
    QTest::newRow("not started") << QList<int>{} << 5000.0 << false << -1;
    // This row shows the no-progress span is 1000 ms: progress at 0 and a look at 0 leave a full
    // 1000 ms to wait.
    QTest::newRow("just asked") << QList<int>{0} << 0.0 << false << 1000;
    // Progress at 100 sets the deadline to 1100; at 400 that leaves 1100 - 400 = 700 ms.
    QTest::newRow("part way") << QList<int>{100} << 400.0 << false << 700;
    // Rounded up: a wake-up in 0 ms would come before the deadline.
    QTest::newRow("half a millisecond before") << QList<int>{100} << 1099.5 << false << 1;
    QTest::newRow("on the deadline") << QList<int>{100} << 1100.0 << true << 0;
    QTest::newRow("long past") << QList<int>{0} << 60000.0 << true << 0;
    // The last progress, at 1800, moves the deadline to 2800, so at 2700 there are 100 ms left.
    QTest::newRow("progress restarts it") << QList<int>{0, 900, 1800} << 2700.0 << false << 100;
    // The last progress was at 900, so the deadline was 1900 and 1901 is past it.
    QTest::newRow("no progress after the last") << QList<int>{0, 900} << 1901.0 << true << 0;
}

void TestSelectionProtocol::deadline()
{
    QFETCH(QList<int>, progress);
    QFETCH(double, now);
    QFETCH(bool, expired);
    QFETCH(int, waitMs);

    Deadline d(NoProgressDeadline);
    for (int t : progress)
        d.progress(at(t));
    QCOMPARE(d.expired(at(now)), expired);
    QCOMPARE(d.waitMs(at(now)), waitMs);
    // Once stopped, the deadline neither expires nor asks for a wait, at any time.
    d.stop();
    QVERIFY(!d.expired(at(now)));
    QCOMPARE(d.waitMs(at(now)), -1);
}

// No QApplication is made: everything tested here runs without an event loop.
QTEST_APPLESS_MAIN(TestSelectionProtocol)
#include "tst_selectionprotocol.moc"
