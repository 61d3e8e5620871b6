// SPDX-License-Identifier: MIT
#include "rules/placement.h"
#include "support/fakebarhost.h"

#include <QTest>

// The placement rules over plain rectangles: PAD bar 12000 x 255, clipboard text bar
// 8400 x 255, screen 19200 x 16200 twips. Docked, the clipboard text bar stands
// (12000 - 8400) / 2 = 1800 to the right of the PAD bar's left.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void dockPlacementAboveOrBelow_data();
    void dockPlacementAboveOrBelow();
    void applyDocking_data();
    void applyDocking();

    void padDragFollowsMouse_data();
    void padDragFollowsMouse();
    void padRightButtonOpensMenuAndNeverDrags();
    void clipMoveWithButtonsHeld_data();
    void clipMoveWithButtonsHeld();
    void mouseUpEndsDrag();
    void tuckedBarDoesNotDrag_data();
    void tuckedBarDoesNotDrag();

    void tuckAndUntuck_data();
    void tuckAndUntuck();
    void tuckingDockedPadBarTakesClipBarOffScreen();
    void moveOverDockedPadBarSnapsClipBar();
    void draggingDockedPadBarTakesClipBarAlong();
    void dockedClipBarNeitherDragsNorTucks();

    void dockCommandAvailability_data();
    void dockCommandAvailability();
    void tuckedPadBarDockCommands();

    void showHideCaptionCycle();
    void defaultStartupPositionWhileDockedAndTucked();
    void defaultPlacesAreExactHalves();
    void dockWhileClipBarHiddenMovesItAndKeepsItHidden();
    void dockingUntucksClipBar();
};

void TestPlacement::dockPlacementAboveOrBelow_data()
{
    QTest::addColumn<double>("padLeft");
    QTest::addColumn<double>("padTop");
    QTest::addColumn<double>("clipLeft");
    QTest::addColumn<double>("clipTop");

    // The clipboard text bar goes below when its height (255) is at least the PAD bar's top.
    QTest::newRow("top 0: below") << 3600.0 << 0.0 << 5400.0 << 255.0;
    // Placed left is always the PAD bar's left plus 1800, e.g. 3600 + 1800 = 5400; placed top is
    // the PAD top minus 255 above, or plus 255 below, here 254 + 255 = 509.
    QTest::newRow("top 254: below") << 3600.0 << 254.0 << 5400.0 << 509.0;
    QTest::newRow("top 255 = clip height: below") << 3600.0 << 255.0 << 5400.0 << 510.0;
    // Half a twip past the clip height already leaves room above: 255.5 - 255 = 0.5.
    QTest::newRow("top 255.5: above") << 3600.0 << 255.5 << 5400.0 << 0.5;
    QTest::newRow("top 256: above") << 3600.0 << 256.0 << 5400.0 << 1.0;
    QTest::newRow("top 15690: above") << 3600.0 << 15690.0 << 5400.0 << 15435.0;
    // A negative top counts as no room above: -100 + 255 = 155.
    QTest::newRow("top negative: below") << 3600.0 << -100.0 << 5400.0 << 155.0;
    // Fractions are not rounded: 101.5 + 1800 = 1901.5.
    QTest::newRow("half twips stay") << 101.5 << 8000.0 << 1901.5 << 7745.0;
    // dockPlacement ignores the tucked state and keeps the 1800 offset: -11745 + 1800 = -9945.
    QTest::newRow("tucked pad bar") << -11745.0 << 8000.0 << -9945.0 << 7745.0;
}

void TestPlacement::dockPlacementAboveOrBelow()
{
    QFETCH(double, padLeft);
    QFETCH(double, padTop);
    QFETCH(double, clipLeft);
    QFETCH(double, clipTop);

    const TwipsRect pad{padLeft, padTop, 12000, 255};
    // The clipboard text bar's own position 777, 888 is ignored; only its size is used, and the
    // result keeps 8400 x 255.
    const TwipsRect clip{777, 888, 8400, 255};
    const TwipsRect placed = dockPlacement(pad, clip);
    QCOMPARE(placed, (TwipsRect{clipLeft, clipTop, 8400, 255}));
}

void TestPlacement::applyDocking_data()
{
    QTest::addColumn<bool>("dockForms");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("moves");

    // Docked, the caption offers the opposite command and the clip moves once, to 3600 + 1800 =
    // 5400 and 15690 - 255 = 15435; moves are recorded as "bar left top".
    QTest::newRow("docked") << true << Captions::SeparateBars
                            << QStringList{QStringLiteral("clip 5400 15435")};
    QTest::newRow("separate") << false << Captions::DockBars << QStringList{};
}

void TestPlacement::applyDocking()
{
    QFETCH(bool, dockForms);
    QFETCH(QString, caption);
    QFETCH(QStringList, moves);

    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    host.clip = {100, 200, 8400, 255};
    // A sentinel caption, so both rows prove that ApplyDocking writes the caption rather than
    // leaving it.
    host.dockCaption = QStringLiteral("unset");
    BarPlacement placement(host);
    placement.state.DockForms = dockForms;

    placement.ApplyDocking();
    QCOMPARE(host.dockCaption, caption);
    QCOMPARE(host.moves, moves);
}

void TestPlacement::padDragFollowsMouse_data()
{
    QTest::addColumn<int>("button");
    // Left and middle both drag the PAD bar; the right button opens the menu, tested separately.
    QTest::newRow("left") << MouseButton::Left;
    QTest::newRow("middle") << MouseButton::Middle;
}

void TestPlacement::padDragFollowsMouse()
{
    QFETCH(int, button);

    FakeBarHost host;
    host.pad = {3600, 8000, 12000, 255};
    BarPlacement placement(host);

    // padMouseDown returns true only when the menu should open, so a dragging button returns
    // false.
    QVERIFY(!placement.padMouseDown(button, 30, 40));
    QVERIFY(placement.padDrag.Dragging);
    // The drag keeps the grip point: the mouse goes from 30, 40 to 130.5, 20, so the bar moves by
    // 100.5 and -20, to 3700.5 and 7980.
    placement.padMouseMove(button, 130.5, 20);
    QCOMPARE(host.pad.left, 3700.5);
    QCOMPARE(host.pad.top, 7980.0);
    // The label moved with the bar, so the same relative position means no further travel.
    placement.padMouseMove(button, 30, 40);
    QCOMPARE(host.pad.left, 3700.5);
    QCOMPARE(host.pad.top, 7980.0);
    // Moves after the release leave the bar alone.
    placement.padMouseUp();
    // A move with no button held after the release must not drag.
    placement.padMouseMove(0, 500, 500);
    QCOMPARE(host.pad.left, 3700.5);
    QCOMPARE(host.pad.top, 7980.0);
    // The clipboard text bar stays at the host's starting rectangle, so a separate PAD bar drag
    // never moves it.
    QCOMPARE(host.clip, (TwipsRect{0, 0, 8400, 255}));
}

void TestPlacement::padRightButtonOpensMenuAndNeverDrags()
{
    FakeBarHost host;
    host.pad = {3600, 8000, 12000, 255};
    host.dockEnabled = false;
    BarPlacement placement(host);

    // The right button starts no drag and sets the dock command's availability; separate bars make
    // it available, even though it started disabled.
    QVERIFY(placement.padMouseDown(MouseButton::Right, 30, 40));
    QVERIFY(!placement.padDrag.Dragging);
    QVERIFY(host.dockEnabled);
    placement.padMouseMove(MouseButton::Right, 500, 600);
    QCOMPARE(host.pad, (TwipsRect{3600, 8000, 12000, 255}));
    QVERIFY(host.moves.isEmpty());
}

void TestPlacement::clipMoveWithButtonsHeld_data()
{
    QTest::addColumn<int>("downButton");
    QTest::addColumn<int>("buttonsHeld");
    QTest::addColumn<bool>("moves");

    // The clipboard text bar starts a drag on any button, but a move only applies when left or
    // middle is among the buttons held.
    QTest::newRow("left") << MouseButton::Left << MouseButton::Left << true;
    QTest::newRow("middle") << MouseButton::Middle << MouseButton::Middle << true;
    // Right alone is held: the drag is live but the bar stays put.
    QTest::newRow("right alone") << MouseButton::Right << MouseButton::Right << false;
    QTest::newRow("left and right")
        << MouseButton::Right << (MouseButton::Left | MouseButton::Right) << true;
    QTest::newRow("right and middle")
        << MouseButton::Right << (MouseButton::Right | MouseButton::Middle) << true;
}

void TestPlacement::clipMoveWithButtonsHeld()
{
    QFETCH(int, downButton);
    QFETCH(int, buttonsHeld);
    QFETCH(bool, moves);

    FakeBarHost host;
    host.clip = {5400, 127.5, 8400, 255};
    BarPlacement placement(host);

    placement.clipMouseDown(downButton, 10, 10);
    QVERIFY(placement.clipDrag.Dragging);
    // From the grip at 10, 10 to 60, -90 the bar moves by 50 and -100: 5450 and 27.5.
    placement.clipMouseMove(buttonsHeld, 60, -90);
    if (moves)
        QCOMPARE(host.clip, (TwipsRect{5450, 27.5, 8400, 255}));
    else
        QCOMPARE(host.clip, (TwipsRect{5400, 127.5, 8400, 255}));
}

void TestPlacement::mouseUpEndsDrag()
{
    FakeBarHost host;
    host.clip = {5400, 127.5, 8400, 255};
    BarPlacement placement(host);

    placement.clipMouseDown(MouseButton::Left, 10, 10);
    placement.clipMouseUp();
    // After the release a move with the left button held moves nothing and records no move.
    placement.clipMouseMove(MouseButton::Left, 60, 60);
    QVERIFY(!placement.clipDrag.Dragging);
    QVERIFY(host.moves.isEmpty());
}

void TestPlacement::tuckedBarDoesNotDrag_data()
{
    QTest::addColumn<bool>("padBar");
    QTest::newRow("PAD bar") << true;
    QTest::newRow("clipboard text bar") << false;
}

void TestPlacement::tuckedBarDoesNotDrag()
{
    QFETCH(bool, padBar);

    FakeBarHost host;
    host.pad = {3600, 8000, 12000, 255};
    host.clip = {5400, 127.5, 8400, 255};
    BarPlacement placement(host);

    if (padBar) {
        // Tucking the PAD bar leaves a 255-wide square in view: 255 - 12000 = -11745.
        placement.padDoubleClick();
        const TwipsRect tucked = host.pad;
        QCOMPARE(tucked.left, -11745.0);
        // While tucked a drag is ignored, so untucking can restore the stored home left.
        placement.padMouseDown(MouseButton::Left, 10, 10);
        placement.padMouseMove(MouseButton::Left, 400, 400);
        QCOMPARE(host.pad, tucked);
        // Untucked, it stands where it was, not where the mouse went meanwhile.
        placement.padMouseUp();
        placement.padDoubleClick();
        QCOMPARE(host.pad, (TwipsRect{3600, 8000, 12000, 255}));
    } else {
        placement.clipDoubleClick();
        const TwipsRect tucked = host.clip;
        // The clipboard text bar tucks the same way: 255 - 8400 = -8145.
        QCOMPARE(tucked.left, -8145.0);
        placement.clipMouseDown(MouseButton::Left, 10, 10);
        placement.clipMouseMove(MouseButton::Left, 400, 400);
        QCOMPARE(host.clip, tucked);
        placement.clipMouseUp();
        placement.clipDoubleClick();
        QCOMPARE(host.clip.top, 127.5);
        // Home lefts are whole twips: 5400 comes back exactly.
        QCOMPARE(host.clip.left, 5400.0);
    }
}

void TestPlacement::tuckAndUntuck_data()
{
    QTest::addColumn<bool>("padBar");
    QTest::addColumn<double>("left");
    QTest::addColumn<int>("homeLeft");

    // Every rounding row is run for both bars, since each keeps its own whole-twip home left.
    for (const bool padBar : {true, false}) {
        const char *bar = padBar ? "PAD" : "clip";
        QTest::addRow("%s whole", bar) << padBar << 3600.0 << 3600;
        // The home left is rounded half to even: 100.5 gives 100 and 101.5 gives 102; -2.5 gives
        // -2 and -3.5 gives -4.
        QTest::addRow("%s 100.5 to even 100", bar) << padBar << 100.5 << 100;
        QTest::addRow("%s 101.5 to even 102", bar) << padBar << 101.5 << 102;
        QTest::addRow("%s 101.4 down", bar) << padBar << 101.4 << 101;
        QTest::addRow("%s 101.6 up", bar) << padBar << 101.6 << 102;
        QTest::addRow("%s -0.5 to 0", bar) << padBar << -0.5 << 0;
        QTest::addRow("%s -2.5 to -2", bar) << padBar << -2.5 << -2;
        QTest::addRow("%s -3.5 to -4", bar) << padBar << -3.5 << -4;
        // The home left is not clamped to the screen: 25000 is kept as it is.
        QTest::addRow("%s off the right", bar) << padBar << 25000.0 << 25000;
    }
}

void TestPlacement::tuckAndUntuck()
{
    QFETCH(bool, padBar);
    QFETCH(double, left);
    QFETCH(int, homeLeft);

    FakeBarHost host;
    BarPlacement placement(host);
    // A fractional top survives both tuck and untuck; only the left changes.
    const double top = 4321.5;

    if (padBar) {
        host.pad = {left, top, 12000, 255};
        placement.padDoubleClick();
        QVERIFY(placement.state.LocalPadsTucked);
        // The stored home left is the rounded value, so untucking brings back 100, not 100.5.
        QCOMPARE(placement.state.LocalPadsHomeLeft, homeLeft);
        // A square of the bar's height stays in view: its right edge is 255 from the left.
        QCOMPARE(host.pad, (TwipsRect{-11745, top, 12000, 255}));
        placement.padDoubleClick();
        QVERIFY(!placement.state.LocalPadsTucked);
        QCOMPARE(host.pad, (TwipsRect{double(homeLeft), top, 12000, 255}));
        // Untucking the PAD bar writes the docking caption, here Dock Bars because the bars are
        // separate.
        QCOMPARE(host.dockCaption, Captions::DockBars);
    } else {
        host.clip = {left, top, 8400, 255};
        host.dockCaption = QStringLiteral("untouched");
        placement.clipDoubleClick();
        QVERIFY(placement.state.ClipboardTextTucked);
        QCOMPARE(placement.state.ClipboardTextHomeLeft, homeLeft);
        QCOMPARE(host.clip, (TwipsRect{-8145, top, 8400, 255}));
        placement.clipDoubleClick();
        QVERIFY(!placement.state.ClipboardTextTucked);
        QCOMPARE(host.clip, (TwipsRect{double(homeLeft), top, 8400, 255}));
        // The clipboard text bar's tuck leaves the docking alone.
        QCOMPARE(host.dockCaption, QStringLiteral("untouched"));
    }
}

void TestPlacement::tuckingDockedPadBarTakesClipBarOffScreen()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    BarPlacement placement(host);
    // Docking from separate puts the clip at 3600 + 1800 = 5400, above the PAD bar at 15690 - 255
    // = 15435.
    placement.toggleDock();
    QCOMPARE(host.clip.left, 5400.0);

    // Tucking the docked PAD bar carries the clip along, 1800 right of the tucked left: -11745 +
    // 1800 = -9945.
    placement.padDoubleClick();
    QCOMPARE(host.pad.left + host.pad.width, 255.0);
    // Half the difference of the widths left of the PAD bar's right edge: wholly off screen.
    QCOMPARE(host.clip.left + host.clip.width,
             host.pad.left + host.pad.width - (12000 - 8400) / 2.0);
    // Its right edge is -9945 + 8400 = -1545, so no part of it is on screen.
    QVERIFY(host.clip.left + host.clip.width < 0);
    // The top is unchanged; tucking moves only lefts, and the bars stay docked as the caption
    // shows.
    QCOMPARE(host.clip.top, 15435.0);
    QCOMPARE(host.dockCaption, Captions::SeparateBars);

    // Untucking restores the PAD bar to 3600 and the docked clip follows to 5400.
    placement.padDoubleClick();
    QCOMPARE(host.pad.left, 3600.0);
    QCOMPARE(host.clip.left, 5400.0);
}

void TestPlacement::moveOverDockedPadBarSnapsClipBar()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    host.clip = {10, 20, 8400, 255};
    BarPlacement placement(host);
    placement.state.DockForms = true;

    // Docked, any move over the PAD bar re-places the clip, even with no button held and no drag.
    placement.padMouseMove(0, 50, 50);
    QCOMPARE(host.pad, (TwipsRect{3600, 15690, 12000, 255}));
    QCOMPARE(host.clip, (TwipsRect{5400, 15435, 8400, 255}));

    // Separate, a move over the PAD bar leaves the clipboard text bar alone.
    placement.state.DockForms = false;
    host.clip = {10, 20, 8400, 255};
    placement.padMouseMove(0, 50, 50);
    // Separate, the same move leaves the clip where it was.
    QCOMPARE(host.clip, (TwipsRect{10, 20, 8400, 255}));
}

void TestPlacement::draggingDockedPadBarTakesClipBarAlong()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    BarPlacement placement(host);
    placement.toggleDock();

    // The grip is at 100, 100 in the PAD bar's own coordinates.
    placement.padMouseDown(MouseButton::Left, 100, 100);
    // Up to the top edge: no room above any more, so the clipboard text bar goes below.
    placement.padMouseMove(MouseButton::Left, 200, 100 - 15690 + 200);
    // The move is 100 right and 200 - 15690 up, so the PAD bar lands at 3700, 200.
    QCOMPARE(host.pad, (TwipsRect{3700, 200, 12000, 255}));
    // Top 200 is at most 255, so the clip goes below at 200 + 255 = 455, and left at 3700 + 1800 =
    // 5500.
    QCOMPARE(host.clip, (TwipsRect{5500, 455, 8400, 255}));
}

void TestPlacement::dockedClipBarNeitherDragsNorTucks()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    BarPlacement placement(host);
    placement.toggleDock();
    const TwipsRect docked = host.clip;

    // Docked, the clipboard text bar ignores its own drag; only the PAD bar moves it.
    placement.clipMouseDown(MouseButton::Left, 10, 10);
    placement.clipMouseMove(MouseButton::Left, 300, 300);
    QCOMPARE(host.clip, docked);
    placement.clipMouseUp();

    // Docked, its double-click tucks nothing.
    placement.clipDoubleClick();
    QVERIFY(!placement.state.ClipboardTextTucked);
    // The home left keeps its starting 0 because no tuck was recorded.
    QCOMPARE(placement.state.ClipboardTextHomeLeft, 0);
    QCOMPARE(host.clip, docked);
}

void TestPlacement::dockCommandAvailability_data()
{
    QTest::addColumn<bool>("dockForms");
    QTest::addColumn<double>("padLeft");
    QTest::addColumn<bool>("available");

    // Docked left D = pad left + 1800. Left limit: D <= 255 - 8400 = -8145, i.e. pad
    // left <= -9945. Right limit: D >= 19200 - 255 = 18945, i.e. pad left >= 17145.
    QTest::newRow("docked, centred") << true << 3600.0 << true;
    // At the limit itself it is unavailable: -9945 + 1800 = -8145, which leaves no more than 255
    // of the docked clip on screen.
    QTest::newRow("docked, left limit") << true << -9945.0 << false;
    // Unavailable also just past the left limit; 0.5 inside, at -9944.5, the docked left is
    // -8144.5 and the command is available again.
    QTest::newRow("docked, half past left limit") << true << -9945.5 << false;
    QTest::newRow("docked, half inside left limit") << true << -9944.5 << true;
    QTest::newRow("docked, one inside left limit") << true << -9944.0 << true;
    QTest::newRow("docked, PAD bar tucked") << true << -11745.0 << false;
    QTest::newRow("docked, right limit") << true << 17145.0 << false;
    QTest::newRow("docked, half inside right limit") << true << 17144.5 << true;
    QTest::newRow("docked, half past right limit") << true << 17145.5 << false;
    // Separate, the command is available wherever the PAD bar is, even far off screen.
    QTest::newRow("separate, far left") << false << -20000.0 << true;
    QTest::newRow("separate, PAD bar tucked") << false << -11745.0 << true;
    QTest::newRow("separate, far right") << false << 30000.0 << true;
}

void TestPlacement::dockCommandAvailability()
{
    QFETCH(bool, dockForms);
    QFETCH(double, padLeft);
    QFETCH(bool, available);

    const TwipsRect pad{padLeft, 8000, 12000, 255};
    const TwipsRect clip{5400, 127.5, 8400, 255};
    // The screen width is passed explicitly; the host-driven check below must agree with this
    // function for every row.
    QCOMPARE(dockCommandAvailable(dockForms, pad, clip, 19200), available);

    // The right button sets it as the menu opens, starting from enabled each time.
    for (const bool before : {true, false}) {
        FakeBarHost host;
        host.pad = pad;
        host.clip = clip;
        // Starting both enabled and disabled shows the right button writes the availability, not
        // just clears or sets it.
        host.dockEnabled = before;
        BarPlacement placement(host);
        placement.state.DockForms = dockForms;
        QVERIFY(placement.padMouseDown(MouseButton::Right, 5, 5));
        QCOMPARE(host.dockEnabled, available);
    }
}

void TestPlacement::tuckedPadBarDockCommands()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    host.clip = {5400, 127.5, 8400, 255};
    BarPlacement placement(host);
    // The PAD bar is tucked while separate, at -11745.
    placement.padDoubleClick();

    // Tucked and separate: "Dock Bars" can be chosen and sends the clipboard text bar off.
    placement.padMouseDown(MouseButton::Right, 5, 5);
    QVERIFY(host.dockEnabled);
    // Docking while tucked places the clip at -11745 + 1800 = -9945, whose right edge -1545 is off
    // screen.
    placement.toggleDock();
    QVERIFY(host.clip.left + host.clip.width <= 0);
    QCOMPARE(host.dockCaption, Captions::SeparateBars);

    // Tucked and docked: "Separate Bars" cannot be chosen.
    placement.padMouseDown(MouseButton::Right, 5, 5);
    // Docked with the PAD bar at -11745, past the -9945 left limit, so the command is disabled.
    QVERIFY(!host.dockEnabled);
}

void TestPlacement::showHideCaptionCycle()
{
    FakeBarHost host;
    host.clip = {2000, 3000, 8400, 255};
    host.clipVisible = true;
    BarPlacement placement(host);

    // Hiding flips the caption to the next action and hides the bar without moving it.
    placement.toggleClipboardState();
    QCOMPARE(host.clipStateCaption, Captions::ShowClipboardText);
    QVERIFY(!host.clipVisible);
    placement.toggleClipboardState();
    QCOMPARE(host.clipStateCaption, Captions::HideClipboardText);
    QVERIFY(host.clipVisible);
    // Shown again where it was hidden.
    QCOMPARE(host.clip, (TwipsRect{2000, 3000, 8400, 255}));
    // Neither hiding nor showing records a move.
    QVERIFY(host.moves.isEmpty());
}

void TestPlacement::defaultStartupPositionWhileDockedAndTucked()
{
    FakeBarHost host;
    host.pad = {500, 9000, 12000, 255};
    host.clip = {1000, 2000, 8400, 255};
    BarPlacement placement(host);
    // The setup leaves every state off its default: docked, PAD bar tucked, clip hidden, clip tuck
    // flag and home left forced.
    placement.toggleDock();
    placement.padDoubleClick();
    placement.toggleClipboardState();
    // Set directly, to check that the startup reset clears the tucked flag but keeps the stored
    // home left.
    placement.state.ClipboardTextTucked = true;
    placement.state.ClipboardTextHomeLeft = 77;
    host.dockEnabled = false;
    // Hidden and disabled beforehand, so the reset must show the PAD bar and re-enable the dock
    // command itself.
    host.padShown = false;
    host.moves.clear();

    // The reset separates the bars, untucks and shows both, rewrites both captions, and places
    // each bar once at its default.
    placement.defaultStartupPosition();

    QCOMPARE(host.pad, (TwipsRect{3600, 15690, 12000, 255}));
    QVERIFY(host.padShown);
    QVERIFY(!placement.state.LocalPadsTucked);
    QCOMPARE(host.clip, (TwipsRect{5400, 127.5, 8400, 255}));
    QVERIFY(host.clipVisible);
    QVERIFY(!placement.state.ClipboardTextTucked);
    QCOMPARE(host.clipStateCaption, Captions::HideClipboardText);
    QVERIFY(host.dockEnabled);
    QVERIFY(!placement.state.DockForms);
    QCOMPARE(host.dockCaption, Captions::DockBars);
    // The home lefts stay, and nothing else moves the bars.
    QCOMPARE(placement.state.LocalPadsHomeLeft, 500);
    // The PAD bar's home left 500 was stored by the tuck at pad left 500 and survives the reset.
    QCOMPARE(placement.state.ClipboardTextHomeLeft, 77);
    QCOMPARE(host.moves,
             (QStringList{QStringLiteral("pad 3600 15690"), QStringLiteral("clip 5400 127.5")}));
}

void TestPlacement::defaultPlacesAreExactHalves()
{
    FakeBarHost host;
    // An odd-sized screen shows the defaults are exact halves, not whole twips.
    host.screen = {19201, 16201};
    host.pad.height = 255;
    host.clip.height = 255;
    BarPlacement placement(host);

    // Centred: (19201 - 12000) / 2 = 3600.5.
    QCOMPARE(placement.defaultPadLeft(), 3600.5);
    // Two bar heights above the bottom: 16201 - 2 * 255 = 15691.
    QCOMPARE(placement.defaultPadTop(), 15691.0);
    // Centred: (19201 - 8400) / 2 = 5400.5.
    QCOMPARE(placement.defaultClipLeft(), 5400.5);
    // Half a bar height from the top: 255 / 2 = 127.5.
    QCOMPARE(placement.defaultClipTop(), 127.5);
}

void TestPlacement::dockWhileClipBarHiddenMovesItAndKeepsItHidden()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    host.clip = {1000, 2000, 8400, 255};
    host.clipVisible = true;
    BarPlacement placement(host);
    placement.toggleClipboardState();
    QVERIFY(!host.clipVisible);

    // Docking a hidden clip still moves it to its docked place above the PAD bar.
    placement.toggleDock();
    QVERIFY(placement.state.DockForms);
    QCOMPARE(host.dockCaption, Captions::SeparateBars);
    QCOMPARE(host.clip, (TwipsRect{5400, 15435, 8400, 255}));
    // Docking does not show it; visibility stays as the user left it.
    QVERIFY(!host.clipVisible);

    // Showing it again keeps the docked place rather than the place it had when hidden.
    placement.toggleClipboardState();
    QVERIFY(host.clipVisible);
    QCOMPARE(host.clip, (TwipsRect{5400, 15435, 8400, 255}));
}

void TestPlacement::dockingUntucksClipBar()
{
    FakeBarHost host;
    host.pad = {3600, 15690, 12000, 255};
    host.clip = {1000, 2000, 8400, 255};
    BarPlacement placement(host);
    // The clip is tucked before docking, so docking has to clear that state.
    placement.clipDoubleClick();
    QVERIFY(placement.state.ClipboardTextTucked);

    // Docking untucks the clip and puts it at 5400, 15435, not at its stored home left.
    placement.toggleDock();
    QVERIFY(!placement.state.ClipboardTextTucked);
    QCOMPARE(host.clip, (TwipsRect{5400, 15435, 8400, 255}));

    // Separating leaves the clipboard text bar where the docking put it, and free to drag.
    placement.toggleDock();
    QVERIFY(!placement.state.DockForms);
    QCOMPARE(host.dockCaption, Captions::DockBars);
    QCOMPARE(host.clip, (TwipsRect{5400, 15435, 8400, 255}));
    // A drag now moves the clip by the mouse's 100 to the right, to 5500.
    placement.clipMouseDown(MouseButton::Left, 0, 0);
    placement.clipMouseMove(MouseButton::Left, 100, 0);
    QCOMPARE(host.clip.left, 5500.0);
}

// No GUI application is created; the bars are plain rectangles on the fake host.
QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
