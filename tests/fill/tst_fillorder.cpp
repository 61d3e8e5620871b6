// SPDX-License-Identifier: MIT
#include "pad/padfields.h"
#include "fill/fillorder.h"
#include "fill/fillrun.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Steps = QList<int>;

namespace {
// The step value parseSteps gives for the word "skip"; it may repeat within one order.
constexpr int Skip = FillOrder::Skip;
// Step indexes as the expected lists use them; for example, the parse rows pair "45" with D45 and
// "os" with OS.
constexpr int Auth = 0, At = 1, Site = 2, Title = 3, Ver = 4, D45 = 6, OS = 22;

// Builds an order from a name and a step list. The list is moved in, so callers can pass a braced
// list.
FillOrder order(const QString &name, Steps steps)
{
    return FillOrder{name, std::move(steps)};
}
} // namespace

// Fill orders as Quillet.ini keeps them, and the run through one.
class TestFillOrder : public QObject
{
    Q_OBJECT

private slots:
    void parseSteps_data();
    void parseSteps();
    void stepsTextReadsBack();
    void storableNames_data();
    void storableNames();

    void keyWalksTheOrderThenEnds();
    void backAndRestart();
    void clickOnTheMarkedButtonMovesOn();
    void withoutAnOrderClicksStartNothing();
    void emptyOrderHasEndedAtOnce();
    void statusText();
};

void TestFillOrder::parseSteps_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("ignored");

    // Each row gives a line as stored, the steps it must yield, and the entries parseSteps must
    // report as ignored, in their order.
    QTest::newRow("captions and a skip")
        << QByteArray("Title,Ver,Auth,skip,@,Site,45")
        << Steps{Title, Ver, Auth, Skip, At, Site, D45} << QStringList();
    QTest::newRow("blanks and case")
        << QByteArray(" title , VER,SKIP ,os") << Steps{Title, Ver, Skip, OS} << QStringList();
    // Unknown entries drop out of the steps and are reported verbatim, while the valid ones keep
    // their relative order.
    QTest::newRow("bad captions are left out, the rest keep their order")
        << QByteArray("Title,Tilte,Ver,99,Auth") << Steps{Title, Ver, Auth}
        << QStringList{u"Tilte"_s, u"99"_s};
    // Each empty entry is reported as an empty string: the gap between the commas and the one
    // after the trailing comma give two.
    QTest::newRow("empty entries")
        << QByteArray("Title,,Ver,") << Steps{Title, Ver} << QStringList{QString(), QString()};
    // A wholly empty or blank line yields no steps and reports nothing, unlike empty entries
    // between commas.
    QTest::newRow("empty line") << QByteArray("") << Steps{} << QStringList();
    QTest::newRow("blank line") << QByteArray("   ") << Steps{} << QStringList();
    QTest::newRow("duplicates stay")
        << QByteArray("@,Title,@,skip,skip") << Steps{At, Title, At, Skip, Skip} << QStringList();
    QTest::newRow("a field's element name is not a caption")
        << QByteArray("Program_Name") << Steps{} << QStringList{u"Program_Name"_s};
    QTest::newRow("only bad entries")
        << QByteArray("x,y") << Steps{} << QStringList{u"x"_s, u"y"_s};
}

void TestFillOrder::parseSteps()
{
    QFETCH(QByteArray, line);
    QFETCH(Steps, steps);
    QFETCH(QStringList, ignored);
    QStringList got;
    // The second argument collects every entry that was not taken as a step.
    QCOMPARE(FillOrder::parseSteps(line, &got), steps);
    QCOMPARE(got, ignored);
}

void TestFillOrder::stepsTextReadsBack()
{
    // Every button index, each followed by a skip, so writing and reading back covers every
    // caption plus the skip word.
    Steps all;
    for (int i = 0; i < GrabCount; ++i)
        all << i << Skip;
    const QByteArray text = FillOrder::stepsText(all);
    // Captions come out in the order of the steps: index 0 is Auth, 1 is @, 2 is Site.
    QVERIFY(text.startsWith("Auth,skip,@,skip,Site"));
    QStringList ignored;
    // Written text must parse back to the same list, with nothing ignored.
    QCOMPARE(FillOrder::parseSteps(text, &ignored), all);
    QVERIFY(ignored.isEmpty());
}

void TestFillOrder::storableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("storable");
    QTest::newRow("plain") << u"Example Site"_s << true;
    QTest::newRow("non-ASCII") << u"Télécharger.fr"_s << true;
    // As the rows show, a name is refused when it is empty, holds '=', looks like a section or a
    // comment, ends in a blank or holds a line break.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("equals sign") << u"a=b"_s << false;
    QTest::newRow("section-like") << u"[Fill]"_s << false;
    QTest::newRow("comment-like") << u";site"_s << false;
    QTest::newRow("blank at the end") << u"site "_s << false;
    QTest::newRow("line break") << u"a\nb"_s << false;
}

void TestFillOrder::storableNames()
{
    QFETCH(QString, name);
    QFETCH(bool, storable);
    QCOMPARE(FillOrder::isStorableName(name), storable);
}

void TestFillOrder::keyWalksTheOrderThenEnds()
{
    FillRun run;
    run.choose(order(u"Site"_s, {Title, Skip, Ver}));
    QCOMPARE(run.markedButton(), std::optional<int>(Title));

    std::optional<FillRun::Step> step = run.advance();
    QVERIFY(step);
    QCOMPARE(step->step, Title);
    // The skip step is next; the mark stands on the next button that gets a field.
    QCOMPARE(run.markedButton(), std::optional<int>(Ver));
    step = run.advance();
    QVERIFY(step);
    QCOMPARE(step->step, Skip);
    step = run.advance();
    QVERIFY(step);
    QCOMPARE(step->step, Ver);
    // The position of the returned step is its index in the order: Ver is the third step, so 2.
    QCOMPARE(step->position, 2);

    // Past the last step the run has ended, marks nothing, and each further advance gives nullopt.
    QVERIFY(run.hasEnded());
    QCOMPARE(run.markedButton(), std::nullopt);
    QVERIFY(!run.advance());
    QVERIFY(!run.advance());
}

void TestFillOrder::backAndRestart()
{
    FillRun run;
    run.choose(order(u"Site"_s, {Title, Ver, Auth}));
    run.back(); // nothing before the first step
    QCOMPARE(run.position(), 0);
    run.advance();
    run.advance();
    run.advance();
    QVERIFY(run.hasEnded());
    run.back(); // from the end, to the last step
    QCOMPARE(run.markedButton(), std::optional<int>(Auth));
    // After going back, advance returns the same step again.
    QCOMPARE(run.advance()->step, Auth);
    run.restart();
    QCOMPARE(run.position(), 0);
    QCOMPARE(run.advance()->step, Title);
    // Choosing the order again starts it from its first step as well.
    run.choose(run.activeOrder());
    QCOMPARE(run.advance()->step, Title);
}

void TestFillOrder::clickOnTheMarkedButtonMovesOn()
{
    FillRun run;
    run.choose(order(u"Site"_s, {Skip, Title, Ver}));
    run.clicked(Ver); // not the marked one
    QCOMPARE(run.markedButton(), std::optional<int>(Title));
    run.clicked(Title); // passes the skip before it too
    // Clicking Title at index 1 moves the position past it to 2.
    QCOMPARE(run.position(), 2);
    QCOMPARE(run.markedButton(), std::optional<int>(Ver));
    run.clicked(Ver);
    QVERIFY(run.hasEnded());
}

void TestFillOrder::withoutAnOrderClicksStartNothing()
{
    FillRun run;
    // With no order chosen, the steps are the whole bar: one per button.
    QCOMPARE(run.steps().size(), GrabCount);
    run.clicked(Auth);
    QCOMPARE(run.markedButton(), std::nullopt);
    // A click with nothing marked leaves the position where it was.
    QCOMPARE(run.position(), 0);
    // The key walks the bar in order, and from then on the mark shows where it stands.
    QCOMPARE(run.advance()->step, Auth);
    QCOMPARE(run.markedButton(), std::optional<int>(At));
    run.clicked(At);
    QCOMPARE(run.markedButton(), std::optional<int>(Site));
    run.restart();
    // Restarting returns to the unmarked state the run started in.
    QCOMPARE(run.markedButton(), std::nullopt);
}

void TestFillOrder::emptyOrderHasEndedAtOnce()
{
    FillRun run;
    run.choose(order(u"Empty"_s, {}));
    // An order with no steps counts as ended as soon as it is chosen.
    QVERIFY(run.hasEnded());
    QVERIFY(!run.advance());
    QCOMPARE(run.markedButton(), std::nullopt);
}

void TestFillOrder::statusText()
{
    FillRun run;
    // With no order chosen, there is no status text.
    QCOMPARE(run.statusText(), QString());
    run.choose(order(u"Example Site"_s, {Title, Skip}));
    // Steps count from one, a skip is named "skip", and the end reads "done" with the total.
    QCOMPARE(run.statusText(), u"Example Site: step 1 of 2, Title"_s);
    run.advance();
    QCOMPARE(run.statusText(), u"Example Site: step 2 of 2, skip"_s);
    run.advance();
    QCOMPARE(run.statusText(), u"Example Site: done, all 2 steps"_s);
}

// Runs without a GUI; nothing here needs a window.
QTEST_GUILESS_MAIN(TestFillOrder)
#include "tst_fillorder.moc"
