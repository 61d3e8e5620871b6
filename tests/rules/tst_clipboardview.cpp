// SPDX-License-Identifier: MIT
#include "rules/clipboardview.h"

#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The rows treat this width as 6555 twips (see the slide and remeasure rows).
constexpr double M = ClipboardView::DefaultViewportWidth;
// Code 127 stands in the shown text for each CR and each LF.
const QChar Del(0x7f);

// The shown text, with each '#' standing for code 127.
QString shown(const char *text)
{
    // Lets expected texts be written in Latin-1 literals, e.g. shown("a#b") is a, code 127, b.
    return QString::fromLatin1(text).replace(u'#', Del);
}

// 100 twips a character: a text of 100 characters is 10000 twips wide.
struct CountingMeasure
{
    // Counts calls, so tests can check that a text is only measured when the shown text changes.
    int calls = 0;
    // Each text handed to the measure, in call order.
    QStringList texts;
    double perChar = 100;
    ClipboardView::Measure fn()
    {
        // The function captures this, so the CountingMeasure must outlive every view sample that
        // uses it.
        return [this](const QString &text) {
            ++calls;
            texts << text;
            // Width is perChar times the length: 100 characters give 10000.
            return perChar * double(text.size());
        };
    }
};

// One sample as the clipboard text bar takes it: prepared against the shown text (on the
// preparer's thread in the program), then taken.
bool sample(ClipboardView &view, std::optional<QString> text, const ClipboardView::Measure &measure)
{
    // prepareSample gets the text shown now so it can tell whether the new one differs; take
    // returns true only when the shown text changes, as the changed column shows.
    return view.take(ClipboardView::prepareSample(view.text(), std::move(text), measure));
}

// A view showing a text of the given width.
ClipboardView viewOfWidth(double w, const QString &text = QStringLiteral("some text"))
{
    // The measure ignores the text and returns w, so the view's width is w, or the viewport width
    // if w is smaller.
    ClipboardView view;
    sample(view, text, [w](const QString &) { return w; });
    return view;
}
} // namespace

class TestClipboardView : public QObject
{
    Q_OBJECT

private slots:
    void sampling_data();
    void sampling();
    void measuresOncePerNewText();

    void slideLeftReachesEnd_data();
    void slideLeftReachesEnd();
    void slideRightReturnsToStart();
    void releaseStopsSlide();
    void homeButtons_data();
    void homeButtons();
    void newTextWhileArrowHeldRestartsFromStart();
    void failedReadEmptiesAndNextReadShowsFromStart();
    void remeasureKeepsLeft_data();
    void remeasureKeepsLeft();
};

void TestClipboardView::sampling_data()
{
    // A first sample, an optional slide to the end, then the sample under test.
    QTest::addColumn<QString>("first");
    // When set, the first text is slid to its end, so L is below 0 before the second sample.
    QTest::addColumn<bool>("slidToEnd");
    QTest::addColumn<std::optional<QString>>("second");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("changed");
    // leftKept compares L with its value before the second sample.
    QTest::addColumn<bool>("leftKept"); // else L is 0
    QTest::addColumn<double>("width");

    const QString longA(100, u'a');
    const QString longB(120, u'b');
    using Opt = std::optional<QString>;

    // 100 characters at 100 twips each: 10000.
    QTest::newRow("plain") << QString() << false << Opt(longA) << longA << true << false << 10000.0;
    // Each of CR and LF becomes one 127, so "one\r\ntwo" keeps its 8 characters; 800 twips are
    // widened to M.
    QTest::newRow("CRLF gives two 127s") << QString() << false << Opt(QStringLiteral("one\r\ntwo"))
                                         << shown("one##two") << true << false << M;
    QTest::newRow("lone CR") << QString() << false << Opt(QStringLiteral("a\rb")) << shown("a#b")
                             << true << false << M;
    QTest::newRow("lone LF") << QString() << false << Opt(QStringLiteral("a\nb")) << shown("a#b")
                             << true << false << M;
    QTest::newRow("LF CR is two breaks") << QString() << false << Opt(QStringLiteral("\n\r"))
                                         << QString(2, Del) << true << false << M;
    QTest::newRow("tabs and other controls stay") << QString() << false
                                                  << Opt(QStringLiteral("a\tb\x0b"
                                                                        "c\x1f"))
                                                  << QStringLiteral("a\tb\x0b"
                                                                    "c\x1f")
                                                  << true << false << M;
    QTest::newRow("code 127 itself stays")
        << QString() << false << Opt(QString(Del)) << QString(Del) << true << false << M;
    // Going from a text to an empty one is a change, while an empty read over the empty start
    // (next row) is not.
    QTest::newRow("empty") << longA << false << Opt(QString()) << QString() << true << false << M;
    QTest::newRow("empty at start")
        << QString() << false << Opt(QString()) << QString() << false << false << M;
    QTest::newRow("shorter than viewport is widened")
        << QString() << false << Opt(QStringLiteral("abc")) << QStringLiteral("abc") << true
        << false << M;
    // 66 characters give 6600 > 6555, so no widening.
    QTest::newRow("as wide as the viewport plus one")
        << QString() << false << Opt(QString(66, u'x')) << QString(66, u'x') << true << false
        << 6600.0;
    QTest::newRow("same text again keeps L")
        << longA << true << Opt(longA) << longA << false << true << 10000.0;
    // The CR of the first and the LF of the second both show as 127, so the shown text is
    // unchanged and L stays; 101 characters give 10100.
    QTest::newRow("same after CR/LF become 127 keeps L")
        << (longA + QStringLiteral("\r")) << true << Opt(longA + QStringLiteral("\n"))
        << (longA + QString(Del)) << false << true << 10100.0;
    QTest::newRow("new text resets L")
        << longA << true << Opt(longB) << longB << true << false << 12000.0;
    // The comparison minds case: the upper-case text is new and resets L.
    QTest::newRow("case differs resets L")
        << longA << true << Opt(longA.toUpper()) << longA.toUpper() << true << false << 10000.0;
    // A failed read empties the text and counts as a change, yet L keeps the slid value.
    QTest::newRow("read fails: empty, L stays")
        << longA << true << Opt() << QString() << true << true << M;
}

void TestClipboardView::sampling()
{
    QFETCH(QString, first);
    QFETCH(bool, slidToEnd);
    QFETCH(std::optional<QString>, second);
    QFETCH(QString, text);
    QFETCH(bool, changed);
    QFETCH(bool, leftKept);
    QFETCH(double, width);

    CountingMeasure measure;
    ClipboardView view;
    // A null first means no first sample at all.
    if (!first.isNull())
        sample(view, first, measure.fn());
    if (slidToEnd) {
        view.rightHomeClick();
        // Only a text wider than the viewport can leave L below 0.
        QVERIFY(view.left() < 0);
    }
    const double leftBefore = view.left();

    QCOMPARE(sample(view, second, measure.fn()), changed);
    QCOMPARE(view.text(), text);
    QCOMPARE(view.left(), leftKept ? leftBefore : 0.0);
    QCOMPARE(view.width(), width);
    // The width never drops below the viewport width.
    QVERIFY(view.width() >= view.viewportWidth());
}

// Five equal samples measure once; the CRLF text once more; two failed reads measure the empty
// text once; the 200-character text, new against the empty one, a fourth time; thirty slide ticks
// add none.
void TestClipboardView::measuresOncePerNewText()
{
    CountingMeasure measure;
    ClipboardView view;
    const QString a(200, u'a');
    for (int i = 0; i < 5; ++i)
        sample(view, a, measure.fn());
    QCOMPARE(measure.calls, 1);
    QCOMPARE(measure.texts.last(), a);

    sample(view, QStringLiteral("x\r\ny"), measure.fn());
    sample(view, QStringLiteral("x\r\ny"), measure.fn());
    QCOMPARE(measure.calls, 2);
    // The measured text is the one shown, 127s included.
    QCOMPARE(measure.texts.last(), shown("x##y"));

    sample(view, std::nullopt, measure.fn());
    sample(view, std::nullopt, measure.fn());
    QCOMPARE(measure.calls, 3);
    QCOMPARE(measure.texts.last(), QString());

    // Sliding never measures.
    sample(view, a, measure.fn());
    view.rightDown();
    for (int i = 0; i < 30; ++i)
        view.slideTick();
    QCOMPARE(measure.calls, 4);
}

void TestClipboardView::slideLeftReachesEnd_data()
{
    // After the steps, one tick moves L by M minus the rounded right edge; e.g. W 10000: after 18
    // steps L is -3600 and R is 6400, so L becomes -3600 + 155 = -3445.
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("steps"); // ticks of -200 before the end lines up
    QTest::addColumn<double>("finalLeft");

    // R = L + W rounded, halves to even; steps go on while R > M = 6555.
    QTest::newRow("10000") << 10000.0 << 18 << -3445.0;      // ends exactly at M - W
    QTest::newRow("one step past") << 6756.0 << 2 << -201.0; // R 6556 > M, then 6356
    QTest::newRow("R rounds half to even, up")
        << 6555.5 << 1 << -1.0; // R(6555.5) = 6556 > M; R(6355.5) = 6356: L = -200 + 199
    QTest::newRow("R rounds half to even, down")
        << 6556.5 << 1 << -1.0; // R(6556.5) = 6556; R(6356.5) = 6356
    QTest::newRow("R rounds half to even, odd")
        << 6557.5 << 1 << -3.0; // R(6557.5) = 6558; R(6357.5) = 6358: L = -200 + 197
    // R equals M, not above it: no step, and the lining-up tick moves L by 0.
    QTest::newRow("as wide as the viewport") << M << 0 << 0.0;
    QTest::newRow("fraction below one half") << 6555.4 << 0 << 0.0; // R = 6555, not > M
    // 1499968 steps of 200 leave R at 6400, and the last tick adds 155: L = -299993445 = -(3e8 -
    // 6555).
    QTest::newRow("huge") << 3.0e8 << 1499968 << -(3.0e8 - M);
}

void TestClipboardView::slideLeftReachesEnd()
{
    QFETCH(double, width);
    QFETCH(int, steps);
    QFETCH(double, finalLeft);

    ClipboardView view = viewOfWidth(width);
    QCOMPARE(view.width(), width);
    view.rightDown();
    QCOMPARE(view.direction(), SlideDirection::TowardsEnd);
    for (int i = 1; i <= steps; ++i) {
        // Each tick that moves L reports true.
        QVERIFY(view.slideTick());
        QCOMPARE(view.left(), -200.0 * i);
        QCOMPARE(view.direction(), SlideDirection::TowardsEnd);
    }
    view.slideTick(); // lines the end up and stops
    QCOMPARE(view.left(), finalLeft);
    QCOMPARE(view.direction(), SlideDirection::None);
    // Once stopped, further ticks leave L as it is.
    view.slideTick();
    QCOMPARE(view.left(), finalLeft);
}

void TestClipboardView::slideRightReturnsToStart()
{
    ClipboardView view = viewOfWidth(10000);
    view.rightHomeClick();
    QCOMPARE(view.left(), -3445.0);
    view.leftDown();
    QCOMPARE(view.direction(), SlideDirection::TowardsStart);
    // From -3445, 17 steps of +200 reach -45.
    for (int i = 1; i <= 17; ++i) {
        view.slideTick();
        QCOMPARE(view.left(), -3445.0 + 200 * i);
    }
    QCOMPARE(view.left(), -45.0);
    // Since -45 is less than one step from 0, L snaps to 0 instead of overshooting to 155.
    view.slideTick(); // within one step of the start: snaps to it
    QCOMPARE(view.left(), 0.0);
    QCOMPARE(view.direction(), SlideDirection::None);

    // Exactly one step away is not "within" it: one more step lands on 0 and goes on.
    ClipboardView exact = viewOfWidth(10000);
    exact.rightDown();
    exact.slideTick();
    QCOMPARE(exact.left(), -200.0);
    exact.leftDown();
    exact.slideTick();
    QCOMPARE(exact.left(), 0.0);
    QCOMPARE(exact.direction(), SlideDirection::TowardsStart);
    // With L already at 0 the slide has nowhere to go: this tick stops it.
    exact.slideTick();
    QCOMPARE(exact.left(), 0.0);
    QCOMPARE(exact.direction(), SlideDirection::None);
}

void TestClipboardView::releaseStopsSlide()
{
    ClipboardView view = viewOfWidth(10000);
    view.rightDown();
    view.slideTick();
    view.slideTick();
    // Releasing the arrow stops the slide at once; L stays at -400 and further ticks report false.
    view.rightUp();
    QCOMPARE(view.direction(), SlideDirection::None);
    QVERIFY(!view.slideTick());
    QCOMPARE(view.left(), -400.0);

    view.leftDown();
    view.slideTick();
    view.leftUp();
    QVERIFY(!view.slideTick());
    QCOMPARE(view.left(), -200.0);
}

// Each row slides two ticks, sets the held direction, then clicks a home button.
void TestClipboardView::homeButtons_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<SlideDirection>("held"); // the slide when the home button is clicked
    QTest::addColumn<bool>("rightHome");
    QTest::addColumn<double>("left");

    const auto none = SlideDirection::None;
    QTest::newRow("right home, long") << 10000.0 << none << true << -3445.0;
    // Home to the right sets L to M - W exactly, fraction kept: 6555 - 10000.25 = -3445.25, with
    // no rounding as in slide ticks.
    QTest::newRow("right home, fraction") << 10000.25 << none << true << -3445.25;
    // 100 twips are widened to M, so the end already lines up at L 0.
    QTest::newRow("right home, short text stays at 0") << 100.0 << none << true << 0.0;
    QTest::newRow("right home while sliding left")
        << 10000.0 << SlideDirection::TowardsEnd << true << -3445.0;
    QTest::newRow("left home") << 10000.0 << none << false << 0.0;
    QTest::newRow("left home while sliding right")
        << 10000.0 << SlideDirection::TowardsStart << false << 0.0;
}

void TestClipboardView::homeButtons()
{
    QFETCH(double, width);
    QFETCH(SlideDirection, held);
    QFETCH(bool, rightHome);
    QFETCH(double, left);

    ClipboardView view = viewOfWidth(width);
    view.rightDown();
    view.slideTick();
    view.slideTick(); // somewhere in the middle
    // leftDown switches a slide to TowardsStart, rightUp releases it, and TowardsEnd keeps the
    // right arrow held.
    if (held == SlideDirection::TowardsStart)
        view.leftDown();
    else if (held != SlideDirection::TowardsEnd)
        view.rightUp();
    QCOMPARE(view.direction(), held);

    if (rightHome)
        view.rightHomeClick();
    else
        view.leftHomeClick();
    QCOMPARE(view.left(), left);
    // A home click also ends any slide, so the tick after it leaves L alone.
    QCOMPARE(view.direction(), SlideDirection::None);
    view.slideTick();
    QCOMPARE(view.left(), left);
}

void TestClipboardView::newTextWhileArrowHeldRestartsFromStart()
{
    CountingMeasure measure;
    ClipboardView view;
    sample(view, QString(100, u'a'), measure.fn());
    view.rightDown();
    for (int i = 0; i < 5; ++i)
        view.slideTick();
    QCOMPARE(view.left(), -1000.0);

    // A new text resets L to 0 but keeps the held right arrow sliding, now from the new start.
    sample(view, QString(150, u'b'), measure.fn());
    QCOMPARE(view.left(), 0.0);
    QCOMPARE(view.direction(), SlideDirection::TowardsEnd); // still held: the slide goes on
    view.slideTick();
    QCOMPARE(view.left(), -200.0);

    // Same for a slide back towards the start.
    view.leftDown();
    // With the left arrow held, L 0 leaves nothing to slide towards; the next tick stops there.
    sample(view, QString(100, u'c'), measure.fn());
    QCOMPARE(view.left(), 0.0);
    view.slideTick();
    QCOMPARE(view.left(), 0.0);
    QCOMPARE(view.direction(), SlideDirection::None);
}

void TestClipboardView::failedReadEmptiesAndNextReadShowsFromStart()
{
    CountingMeasure measure;
    ClipboardView view;
    const QString a(100, u'a');
    sample(view, a, measure.fn());
    view.rightHomeClick();
    sample(view, std::nullopt, measure.fn());
    QCOMPARE(view.text(), QString());

    // The same text as before the failure is new to the empty label: from its start.
    QVERIFY(sample(view, a, measure.fn()));
    QCOMPARE(view.text(), a);
    QCOMPARE(view.left(), 0.0);
    QCOMPARE(view.width(), 10000.0);
}

void TestClipboardView::remeasureKeepsLeft_data()
{
    QTest::addColumn<double>("width");
    // The width the view should hold after remeasure: the new width, or M if that is smaller.
    QTest::addColumn<double>("expectedWidth");
    QTest::newRow("wider") << 30000.0 << 30000.0;
    QTest::newRow("narrower, still past the viewport") << 9000.0 << 9000.0;
    // 100 twips are widened to the viewport width of 6555.
    QTest::newRow("narrower than the viewport: widened to it") << 100.0 << 6555.0;
}

void TestClipboardView::remeasureKeepsLeft()
{
    // The same text in another font: only W changes; L stays where the user slid it.
    QFETCH(double, width);
    QFETCH(double, expectedWidth);
    ClipboardView view = viewOfWidth(20000);
    // L becomes 6555 - 20000 = -13445 and is kept as is in every row, whatever the new width.
    view.rightHomeClick();
    const double left = view.left();
    QVERIFY(left < 0);
    // remeasure only sets the width of the text already shown; nothing is sampled or measured
    // again.
    view.remeasure(width);
    QCOMPARE(view.width(), expectedWidth);
    QCOMPARE(view.left(), left);
    QCOMPARE(view.text(), QStringLiteral("some text"));
}

// ClipboardView needs no application object here, so the test runs without one.
QTEST_APPLESS_MAIN(TestClipboardView)
#include "tst_clipboardview.moc"
