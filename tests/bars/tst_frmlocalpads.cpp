// SPDX-License-Identifier: MIT
#include "bars/dropdownlist.h"
#include "bars/fillmenu.h"
#include "bars/frmlocalpads.h"
#include "bars/grabbutton.h"
#include "fill/fillorder.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "pad/xmltext.h"
#include "platform/twips.h"
#include "platform/x11/windowhints.h"

#include <QStandardItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Expected text of the critical message shown when the bar finds a plain file where its "Local
// PADs" folder should be. plainFileNamedLocalPadsIsReportedAndListKept compares it verbatim, so
// any change to the bar's wording must be made here as well.
const QString FolderReport =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");

// Builds the smallest PAD file the bar loads, with CRLF line ends and a fixed release date of
// month 04, day 09, year 2024. The Date button is expected to copy those parts as "04/09/2024".
// extra is spliced in raw after the year tag and before </Program_Info>. name is also spliced in
// raw. A caller passing "Quill &amp; Ink" therefore writes a field whose text as written is longer
// than its decoded text.
QByteArray padFile(const QByteArray &name, const QByteArray &extra = QByteArray())
{
    // Nothing in name or extra is escaped. Callers that need an ampersand pass "&amp;" themselves,
    // and non-UTF-8 bytes such as "Caf\xe9" reach the file unchanged.
    return "<?xml version=\"1.0\"?>\r\n<XML_DIZ_INFO>\r\n<Program_Info>\r\n<Program_Name>" + name +
           "</Program_Name>\r\n<Program_Release_Month>04</Program_Release_Month>\r\n"
           "<Program_Release_Day>09</Program_Release_Day>\r\n"
           "<Program_Release_Year>2024</Program_Release_Year>\r\n" +
           extra + "</Program_Info>\r\n</XML_DIZ_INFO>\r\n";
}

// A description field of the given element whose text, decoded, is n characters long, and
// longer as written: every tenth character is written as "&amp;".
QByteArray description(const QByteArray &element, int n)
{
    // Written length grows by 4 for each "&amp;". For n = 45 the loop writes "&amp;" at i = 0, 10,
    // 20, 30 and 40. That gives 45 decoded characters and 45 + 5 * 4 = 65 written ones, which is
    // the count limitMarks_data expects.
    QByteArray text;
    // i % 10 == 0 is true for i = 0, so even n = 1 writes one "&amp;". The count of references is
    // therefore (n + 9) / 10, rounding up.
    for (int i = 0; i < n; ++i)
        text += (i % 10 == 0) ? QByteArray("&amp;") : QByteArray("x");
    // The CRLF after the closing tag matches the line ends padFile uses, so the field sits on a
    // line of its own inside Program_Info.
    return "<" + element + ">" + text + "</" + element + ">\r\n";
}

// The ink of a caption as drawn (in device pixels): how many pixels of the button's inside
// lie free between it and the border on each side. The caption's ink is what differs from
// the same button drawn without its caption; the border is what differs, in that drawing,
// from the inside's middle, so that a border blurred over two pixels by a fractional
// scale counts whole.
struct Spare
{
    // -1 on every side is what captionSpare returns when no caption ink was found. That value
    // fails each ">= 1" check of the captionsFit tests.
    int left = -1, right = -1, top = -1, bottom = -1;
};

// Both grabs are taken at the button's current size and device pixel ratio, so the two images have
// the same dimensions and can be compared pixel for pixel.
Spare captionSpare(GrabButton *label)
{
    // The button is grabbed with its caption first. The caption is then cleared for the second
    // grab and put back, so the button is left as it was found for later checks.
    const QImage with = label->grab().toImage();
    const QString caption = label->text();
    label->setText(QString());
    const QImage without = label->grab().toImage();
    label->setText(caption);

    const int w = with.width(), h = with.height();
    // The colour at the centre of the captionless drawing is taken to be the inside of the box.
    // Every pixel that differs from it, scanning in from an edge, counts as border.
    const QRgb inside = without.pixel(w / 2, h / 2);
    // Each scan walks inward along the middle row or column until it meets the inside colour. With
    // a 1 px border, frameLeft ends at 1. With a border blurred over columns 0 and 1 by a
    // fractional scale, it ends at 2, so the blur counts as border.
    int frameLeft = 0, frameRight = w - 1, frameTop = 0, frameBottom = h - 1;
    while (frameLeft < w && without.pixel(frameLeft, h / 2) != inside)
        ++frameLeft;
    // Walks leftward from the last column. frameRight becomes the rightmost column that already
    // has the inside colour.
    while (frameRight >= 0 && without.pixel(frameRight, h / 2) != inside)
        --frameRight;
    // Walks down the middle column from the top, so frameTop is the first inside row below the
    // border.
    while (frameTop < h && without.pixel(w / 2, frameTop) != inside)
        ++frameTop;
    // Walks up from the bottom row. frameBottom is the lowest inside row, the row just above the
    // bottom border.
    while (frameBottom >= 0 && without.pixel(w / 2, frameBottom) != inside)
        --frameBottom;

    // The bounding box starts inverted (l = w, r = -1), so the first differing pixel sets all four
    // bounds. If nothing differs, r stays -1.
    int l = w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A pixel counts as caption ink only where the captioned and captionless drawings
            // differ. Background, border and any overlay drawn the same way in both cancel out.
            if (with.pixel(x, y) != without.pixel(x, y)) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    // No differing pixel means the caption drew nothing, for example an empty caption. All sides
    // then stay -1.
    if (r < 0)
        return {};
    // frameLeft and the others are the first pixels of the inside.
    return {l - frameLeft, frameRight - r, t - frameTop, frameBottom - b};
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance as WCAG defines it, from linearised sRGB channels weighted 0.2126, 0.7152
    // and 0.0722.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            // Undoes the sRGB transfer curve. Values up to 0.03928 are on the straight segment and
            // are divided by 12.92; larger ones use the 2.4 power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top, so the ratio runs from 1 for equal colours to 21 for
    // black on white. overLimitColourReads requires at least 4.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A drag of urls, as a file manager offers it.
QMimeData *uriList(const QList<QUrl> &urls)
{
    // The caller owns the returned object. Bar::drag holds it in a unique_ptr for as long as its
    // three events point to it.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// A PAD bar over a temporary program folder and a recording desktop.
struct Bar
{
    // Members are initialised in declaration order: desktop needs dir's path, and localPads needs
    // desktop. Reordering them hands a constructor an object not yet built. They are destroyed in
    // reverse, so bar goes first, before the objects it was given.
    QTemporaryDir dir;
    // The fake desktop is rooted at the temporary folder. Its messages, read failures and copy
    // failures are what the checks below inspect.
    FakeDesktop desktop{dir.path()};
    FakeClipboard clipboard;
    PadFields pad;
    LocalPads localPads{desktop};
    // Held in a unique_ptr and created in the constructor body, so the bar is built only after
    // every object it receives exists.
    std::unique_ptr<FrmLocalPADs> bar;

    // The bar gets the clipboard, the PAD text holder and the local list. Copies and loads are
    // observed through b.clipboard, b.pad and b.desktop.
    Bar() { bar = std::make_unique<FrmLocalPADs>(clipboard, pad, localPads); }

    // The folder the bar lists. missingFolderIsMadeSilently expects it not to exist until the
    // first drop-down.
    QString padsFolder() const { return dir.path() + QStringLiteral("/Local PADs"); }

    // Offers the drop of urls to the bar as the window system does; true when the bar
    // took the drag. With drop, it is then dropped.
    bool drag(const QList<QUrl> &urls, bool drop) const
    {
        // The mime data must outlive all three events, since each event keeps only a pointer to
        // it.
        std::unique_ptr<QMimeData> data(uriList(urls));
        // A fixed point inside the 800 px wide bar. Only whether the bar takes the drag matters
        // here, not which control lies under the point.
        const QPoint at(700, 8);
        // Copy, move and link are all offered. The bar must pick copy itself, which the checks
        // after the move and drop events require.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(),
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &enter);
        // A refused enter ends the drag there: the bar is never sent a move or a drop, just as the
        // window system would behave.
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(),
                            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar.get(), &move);
        // Accepting the move is not enough. The bar must have chosen CopyAction out of the three
        // offered, or the drag counts as refused.
        if (!move.isAccepted() || move.dropAction() != Qt::CopyAction)
            return false;
        // With drop false the drag stops after the move. dropAcceptsOnlyPadFiles uses this to
        // check acceptance without copying anything into the folder.
        if (drop) {
            QDropEvent dropped(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(),
                               Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(bar.get(), &dropped);
            if (!dropped.isAccepted() || dropped.dropAction() != Qt::CopyAction)
                return false;
        }
        // true only when enter, move and, if asked, drop were all accepted as copies.
        return true;
    }

    // Creates the folder first, so a file can be written before the bar has ever made it. A failed
    // open ends only this helper through QVERIFY; the running test is still marked failed.
    void write(const QString &name, const QByteArray &content) const
    {
        // mkpath succeeds when the folder already exists, so write can be called any number of
        // times.
        QDir().mkpath(padsFolder());
        QFile file(padsFolder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed when QFile goes out of scope, so the content is on disk before the
        // bar reads it.
        file.write(content);
    }

    // The entries that can be chosen.
    QStringList entries() const
    {
        // Enabled items are the choosable entries, and disabled ones are hints such as
        // LocalPads::EmptyListHint. The two helpers split the list on that flag alone.
        QStringList names;
        // Assumes the drop-down's model is a QStandardItemModel, whose items carry the enabled
        // flag read below.
        const auto *model = qobject_cast<QStandardItemModel *>(bar->cmbLocalPADs()->model());
        for (int i = 0; i < bar->cmbLocalPADs()->count(); ++i) {
            // Only enabled items are collected; hints() takes the rest, so together they cover
            // every row once.
            if (model->item(i)->isEnabled())
                names << bar->cmbLocalPADs()->itemText(i);
        }
        return names;
    }
    // The entries that cannot be chosen.
    QStringList hints() const
    {
        // Mirror of entries(): collects the rows that cannot be chosen, such as the empty-folder
        // hint.
        QStringList names;
        const auto *model = qobject_cast<QStandardItemModel *>(bar->cmbLocalPADs()->model());
        for (int i = 0; i < bar->cmbLocalPADs()->count(); ++i) {
            // The disabled rows are the bar's hints. With the folder empty, exactly one is
            // expected.
            if (!model->item(i)->isEnabled())
                names << bar->cmbLocalPADs()->itemText(i);
        }
        return names;
    }

    // Opens the drop-down list as the user does (which refills it) and closes it again.
    void dropDown() const
    {
        // Opening the popup is what refills the list, so dropDown() rescans the folder without
        // choosing anything. The choice is dropped, as refillSortsAndDropsChoice expects.
        bar->cmbLocalPADs()->showPopup();
        bar->cmbLocalPADs()->hidePopup();
    }

    // Drops the list down and picks the entry name with the mouse. meanwhile runs while
    // the list is open, after it was filled.
    void choose(const QString &name, const std::function<void()> &meanwhile = {}) const
    {
        // Picks an entry the way a user does, so the bar goes through its own activation path
        // rather than having the index set directly.
        DropDownList *list = bar->cmbLocalPADs();
        // The refill happens here. Anything meanwhile does to the files therefore happens after
        // the listing and before the click, the gap failedLoadChangesNothing needs.
        list->showPopup();
        if (meanwhile)
            meanwhile();
        // Looked up after the refill, so the index matches the list as it now stands. A missing
        // entry fails with its name as the message.
        const int index = list->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        QAbstractItemView *view = list->view();
        // The popup must be exposed before its viewport can take a click at an item's position.
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        // Clicks the centre of the item's visual rectangle, so the click activates the item just
        // as a user's pick would.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // Waits for the popup to close. The close follows the click's activation, so the load's
        // results are in place for the checks that follow.
        QTRY_VERIFY(!view->window()->isVisible());
    }
};

} // namespace

class TestFrmLocalPADs : public QObject
{
    Q_OBJECT

private slots:
    // The bar font is installed once, before any bar is made, so all geometry and caption checks
    // see the same font. captionsFitAtEachDpi reinstalls it for each density and restores it
    // afterwards.
    void initTestCase() { BarWindow::installBarFont(); }
    void nextMarkFollowsTheButton();
    void fillOrdersSubmenu();
    void fillSignShowsRecordingAndEnd();
    void nameLabelClickWithoutDrag();

    void controlPlaces_data();
    void controlPlaces();
    void grabButtons_data();
    void grabButtons();
    void captionsFit();
    void contextMenuItems();
    void topmostBarWindow();

    void missingFolderIsMadeSilently();
    void plainFileNamedLocalPadsIsReportedAndListKept();
    void refillSortsAndDropsChoice();
    void buttonsEnabledByFirstLoadOnly();
    void chosenNameShowsAsWritten();
    void failedLoadChangesNothing_data();
    void failedLoadChangesNothing();
    void sameEntryAgainReadsAnew();
    void wheelLoadsNothing();

    void clickCopiesField();
    void pressShowsStarCursorOnly_data();
    void pressShowsStarCursorOnly();
    void greyedButtonCopiesNothing();
    void doubleClickCopiesOnce();
    void shiftChangedWithinDoubleClick();
    void listAndNameLabelMouse();
    void toolTips();

    void shiftClickCopiesDecoded();
    void limitMarks_data();
    void limitMarks();
    void overLimitColourReads();
    void reloadKeepsNameAndUpdatesHints();
    void dropAcceptsOnlyPadFiles_data();
    void dropAcceptsOnlyPadFiles();
    void dropAddsAndLoadsFirst();
    void dropFailureIsReported();
    void accessibleNames();
    void descriptionLanguageMenu();
    void formCountsEmojiTwice_data();
    void formCountsEmojiTwice();
    void ruleMarks();
    void captionsFitAtEachDpi_data();
    void captionsFitAtEachDpi();
    void captionsFitAtScreenScale();
};

// Each row names a control and its expected pixel rectangle. The bar's are measured inside its 1
// px border; the name label's are within picMask.
void TestFrmLocalPADs::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    // Rectangles are in the parent's pixels. For the bar's own children, the 1 px border is part
    // of the offset.
    QTest::addColumn<QRect>("pixels"); // within the parent, border included for the bar

    // Twips / 15 plus the 1 px border.
    QTest::newRow("list") << "cmbLocalPADs" << QRect(1, -2, 136, 21);
    // The mask starts one pixel above its parent's top and the list two, so both reach past the
    // border's top edge.
    QTest::newRow("mask") << "picMask" << QRect(1, -1, 117, 19);
    // Placed inside picMask, so (3, 2) is relative to the mask and not to the bar.
    QTest::newRow("name label in mask") << "lblLocalPADs" << QRect(3, 2, 113, 15);
    // Grab buttons are 27 px wide and placed side by side from x = 138.
    QTest::newRow("first grab") << "lblGrab0" << QRect(138, 1, 27, 15);
    // Button 5 starts at 138 + 5 * 27 = 273.
    QTest::newRow("Date") << "lblGrab5" << QRect(138 + 5 * 27, 1, 27, 15);
    // The last button, 22, starts at 138 + 22 * 27 = 732 and ends at 758.
    QTest::newRow("last grab") << "lblGrab22" << QRect(138 + 22 * 27, 1, 27, 15);
    // The left line starts at 138, the same column as button 0. captionsFit therefore allows that
    // button one pixel less room.
    QTest::newRow("left line") << "lineLeft" << QRect(138, 1, 2, 15);
    // The right line starts at 759, just past the last button, which ends at 732 + 27 - 1 = 758.
    QTest::newRow("right line") << "lineRight" << QRect(759, 1, 2, 15);
}

// A fresh bar for each row. Its object name and 800 x 17 size are checked along with the control's
// place.
void TestFrmLocalPADs::controlPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    Bar b;
    QCOMPARE(b.bar->objectName(), QStringLiteral("frmLocalPADs"));
    QCOMPARE(b.bar->size(), QSize(800, 17));
    auto *control = b.bar->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), pixels);
}

// Rows cover the first and last button of each colour group: 0 to 2, 3 to 5, 6 to 11, 12 to 17, 18
// to 20, and 21 to 22.
void TestFrmLocalPADs::grabButtons_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");

    // The first and last button of each colour group.
    QTest::newRow("0") << 0 << "Auth" << QColor(198, 224, 242);
    QTest::newRow("2") << 2 << "Site" << QColor(198, 224, 242);
    QTest::newRow("3") << 3 << "Title" << QColor(248, 225, 249);
    QTest::newRow("5") << 5 << "Date" << QColor(248, 225, 249);
    // Buttons 6 to 10 carry the description limits 45, 80, 250, 450 and 2000 as captions.
    // limitMarks turns those captions back into numbers.
    QTest::newRow("6") << 6 << "45" << QColor(244, 247, 225);
    QTest::newRow("11") << 11 << "Key" << QColor(244, 247, 225);
    QTest::newRow("12") << 12 << "Hme" << QColor(223, 221, 251);
    QTest::newRow("17") << 17 << "Sec" << QColor(223, 221, 251);
    QTest::newRow("18") << 18 << "B" << QColor(255, 233, 217);
    QTest::newRow("20") << 20 << "MB" << QColor(255, 233, 217);
    QTest::newRow("21") << 21 << "Req" << QColor(201, 254, 231);
    QTest::newRow("22") << 22 << "OS" << QColor(201, 254, 231);
}

void TestFrmLocalPADs::grabButtons()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    // A bar without a loaded file, so every button starts greyed and without keyboard focus.
    Bar b;
    GrabButton *label = b.bar->lblGrab(index);
    QCOMPARE(label->objectName(), QStringLiteral("lblGrab%1").arg(index));
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(!label->isEnabled());

    // What shows, greyed or not, is the group's colour.
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    const QImage image = label->grab().toImage();
    // Sampled near the lower left, inside the border and away from the centred caption, so the
    // pixel shows the group's fill even while the button is greyed.
    QCOMPARE(QColor(image.pixel(2, image.height() - 3)), colour);

    // It looks exactly as a label of the bar with a plain box of one pixel and a centred
    // caption: greyed, enabled, marked over its limit, and held down.
    QLabel reference(caption, b.bar.get());
    reference.setTextFormat(Qt::PlainText);
    reference.setAlignment(Qt::AlignCenter);
    reference.setFrameStyle(QFrame::Box | QFrame::Plain);
    reference.setLineWidth(1);
    reference.setAutoFillBackground(true);
    reference.setGeometry(label->geometry());
    // Palette, font and enabled state are copied on each call. setOverLimit and setDown may change
    // the button's palette, and the comparison is pixel-exact.
    const auto same = [&](const char *state) {
        reference.setPalette(label->palette());
        reference.setFont(label->font());
        reference.setEnabled(label->isEnabled());
        QVERIFY2(label->grab().toImage() == reference.grab().toImage(), state);
    };
    // Greyed: the reference copies the disabled state, so both draw their disabled colours from
    // the same palette.
    same("greyed");
    label->setEnabled(true);
    same("enabled");
    // Over its limit: the red caption comes from the palette the reference copies, so the drawings
    // match only if the mark lives in the palette.
    label->setOverLimit(true);
    same("over its limit");
    label->setOverLimit(false);
    // Held down must draw exactly like the plain label. A sunken or shifted look would fail this
    // comparison.
    label->setDown(true);
    same("held down");
}

void TestFrmLocalPADs::captionsFit()
{
    // Checks every one of the GrabCount buttons against its own font metrics at the default
    // density.
    Bar b;
    for (int i = 0; i < GrabCount; ++i) {
        GrabButton *label = b.bar->lblGrab(i);
        const QFontMetrics metrics(label->font());
        // The left line covers the first button's left edge by a pixel.
        const int room = label->contentsRect().width() - (i == 0 ? 1 : 0);
        // A caption wider than the room would touch or overlap the border. The failure message
        // names the caption.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= room, qPrintable(label->text()));
        // The caption's font height must also fit in the contents rectangle.
        QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(label->text()));
    }
}

void TestFrmLocalPADs::contextMenuItems()
{
    Bar b;
    // Found by object name among the bar's children, so the name must not change.
    QMenu *menu = b.bar->findChild<QMenu *>(QStringLiteral("mnuContextMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("ContextMenu"));
    QStringList items;
    // Each action becomes "objectName=text", and each separator becomes "-", so names, captions,
    // order and separator places are all compared at once.
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + QLatin1Char('=') + action->text());
    const QStringList expected = {
        QStringLiteral("mnuClipboardState=Hide Clipboard Text"),
        QStringLiteral("mnuDefaultStartupPosition=Default Startup Position"),
        QStringLiteral("mnuDocked=Dock Bars"),
        QStringLiteral("-"),
        QStringLiteral("mnuPasteOnClick=Paste on Click"),
        QStringLiteral("mnuTabAfterPaste=Tab after Paste"),
        QStringLiteral("mnuReplaceText=Replace Field Text"),
        QStringLiteral("mnuCopyDecoded=Copy Decoded"),
        QStringLiteral("mnuFieldKeys=Next-Field Keys"),
        QStringLiteral("mnuRecordFillOrder=Record Fill Order..."),
        QStringLiteral("mnuFillOrdersItem=Fill Orders"),
        QStringLiteral("-"),
        QStringLiteral("mnuOpenLocalPADs=Open Local PADs Folder"),
        QStringLiteral("mnuDescriptionLanguage=Description Language"),
        QStringLiteral("-"),
        QStringLiteral("mnuSetUpBrowsers=Set Up Browsers..."),
        QStringLiteral("mnuHelp=Help"),
        QStringLiteral("mnuAbout=About"),
        QStringLiteral("-"),
        QStringLiteral("mnuVisitWebsite=Visit Website"),
        QStringLiteral("mnuEmailAuthor=Email Author"),
        QStringLiteral("-"),
        QStringLiteral("mnuExit=Exit Quillet"),
    };
    // Whole-list comparison: adding, removing or moving any item, or any separator, fails it.
    QCOMPARE(items, expected);
}

// The bar must be a frameless, always-on-top window that bypasses the window manager.
void TestFrmLocalPADs::topmostBarWindow()
{
    Bar b;
    const Qt::WindowFlags bar =
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint;
    // Masked with &, so other flags may be set as well; only these three must be present.
    QCOMPARE(b.bar->windowFlags() & bar, bar);
    QVERIFY(b.bar->windowHandle());
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));

    // Switched in place: the bar stays shown where it stands.
    b.bar->moveTwips(-11745, 3000);
    // SetTopMost returns nonzero when it could switch the flag. Afterwards both the widget flags
    // and the native window's flags must agree.
    QVERIFY(SetTopMost(b.bar.get(), false) != 0);
    QVERIFY(!b.bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!b.bar->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Switching the flag must not hide the bar. It stays shown in place.
    QVERIFY(b.bar->isVisible());
    QVERIFY(SetTopMost(b.bar.get(), true) != 0);
    QVERIFY(b.bar->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(b.bar->isVisible());
    // Position unchanged by the two switches: -11745 / 15 = -783 and 3000 / 15 = 200.
    QCOMPARE(b.bar->pos(), QPoint(-783, 200));
    // A null widget makes SetTopMost report failure with 0.
    QCOMPARE(SetTopMost(nullptr, true), 0);
}

void TestFrmLocalPADs::missingFolderIsMadeSilently()
{
    Bar b;
    // A new bar has not touched the disk yet: the folder is made on the first drop-down, not at
    // construction.
    QVERIFY(!QFileInfo::exists(b.padsFolder()));
    b.dropDown();
    QVERIFY(QFileInfo(b.padsFolder()).isDir());
    QVERIFY(b.entries().isEmpty());
    // The folder is made silently, with no message to the user.
    QVERIFY(b.desktop.messages.isEmpty());

    // The empty list says how to fill it, with one entry that cannot be chosen and copies
    // nothing when activated anyway.
    QCOMPARE(b.hints(), QStringList{LocalPads::EmptyListHint});
    QVERIFY(b.hints().first().contains(u"Open Local PADs Folder"_qs));
    QVERIFY(b.hints().first().contains(u"drop"_qs));
    // Emits activated for the disabled hint directly, as a keyboard or accessibility path might.
    // Nothing may load, the name stays empty and the buttons stay greyed.
    emit b.bar->cmbLocalPADs()->activated(0);
    QVERIFY(b.bar->lblLocalPADs()->text().isEmpty());
    QVERIFY(!b.bar->lblGrab(3)->isEnabled());

    // Once a file is there, the hint goes.
    b.write(QStringLiteral("a.xml"), padFile("A"));
    b.dropDown();
    QCOMPARE(b.entries(), QStringList{QStringLiteral("a.xml")});
    QVERIFY(b.hints().isEmpty());
}

void TestFrmLocalPADs::plainFileNamedLocalPadsIsReportedAndListKept()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A"));
    // Fills the list while the folder is still a folder, so there is an entry to keep.
    b.bar->LoadLocalPadList();
    QCOMPARE(b.entries(), QStringList{QStringLiteral("a.xml")});

    QVERIFY(QDir(b.padsFolder()).removeRecursively());
    // A plain file takes the folder's path, so the bar can neither list it nor create the folder.
    QFile plain(b.padsFolder());
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Two drop-downs give two messages: each refill reports again rather than once only. The
    // earlier entry survives both.
    for (int round = 1; round <= 2; ++round) {
        b.dropDown();
        QCOMPARE(b.desktop.messages.size(), round);
        const FakeDesktop::Message &m = b.desktop.messages.last();
        QCOMPARE(m.text, FolderReport);
        QCOMPARE(m.title, QStringLiteral("Folder path error"));
        QCOMPARE(m.style, MessageStyle::Critical);
        QCOMPARE(b.entries(), QStringList{QStringLiteral("a.xml")});
    }
    // The bar must not remove the plain file or put a folder in its place.
    QVERIFY(QFileInfo(b.padsFolder()).isFile());
}

void TestFrmLocalPADs::refillSortsAndDropsChoice()
{
    Bar b;
    b.write(QStringLiteral("beta.xml"), padFile("Beta"));
    b.write(QStringLiteral("Charlie.xml"), padFile("Charlie"));
    b.write(QStringLiteral("Alpha.xml"), padFile("Alpha"));
    // Starts with a dot and must not be listed; notes.txt must not be listed either, since only
    // .xml files are.
    b.write(QStringLiteral(".hidden.xml"), padFile("Hidden"));
    b.write(QStringLiteral("notes.txt"), "text");
    b.bar->LoadLocalPadList();
    // Sorted without regard to case: "beta" falls between "Alpha" and "Charlie".
    QCOMPARE(b.entries(), (QStringList{QStringLiteral("Alpha.xml"), QStringLiteral("beta.xml"),
                                       QStringLiteral("Charlie.xml")}));

    b.choose(QStringLiteral("beta.xml"));
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("beta.xml"));
    // Kept to show that a later refill leaves the loaded text untouched.
    const QByteArray loaded = b.pad.PadText();
    QVERIFY(loaded.contains("Beta"));

    // A file added since shows on the next drop-down; the choice is dropped, the name and
    // the text stay.
    b.write(QStringLiteral("Delta.xml"), padFile("Delta"));
    // The refill lists the new file, clears the current index to -1 and keeps both the shown name
    // and the loaded text.
    b.dropDown();
    QCOMPARE(b.entries(),
             (QStringList{QStringLiteral("Alpha.xml"), QStringLiteral("beta.xml"),
                          QStringLiteral("Charlie.xml"), QStringLiteral("Delta.xml")}));
    QCOMPARE(b.bar->cmbLocalPADs()->currentIndex(), -1);
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("beta.xml"));
    QCOMPARE(b.pad.PadText(), loaded);
}

void TestFrmLocalPADs::buttonsEnabledByFirstLoadOnly()
{
    Bar b;
    b.write(QStringLiteral("good.xml"), padFile("Good"));
    b.write(QStringLiteral("empty.xml"), QByteArray());
    b.write(QStringLiteral("unreadable.xml"), padFile("Never"));
    // The fake desktop makes reading this file fail with permission denied. As root, a file mode
    // alone would not stop the read.
    b.desktop.failReading(b.padsFolder() + QStringLiteral("/unreadable.xml"),
                          ReadFailure::PermissionDenied);
    b.bar->LoadLocalPadList();

    // Counts enabled grab buttons. Enabling is all or nothing, so 0 or GrabCount is expected.
    auto enabledCount = [&b] {
        int n = 0;
        for (int i = 0; i < GrabCount; ++i)
            n += b.bar->lblGrab(i)->isEnabled() ? 1 : 0;
        return n;
    };
    // A failed first load leaves every button greyed.
    b.choose(QStringLiteral("unreadable.xml"));
    QCOMPARE(enabledCount(), 0);

    // An empty file loads as the empty text.
    b.choose(QStringLiteral("empty.xml"));
    QCOMPARE(enabledCount(), GrabCount);
    QVERIFY(b.pad.PadText().isEmpty());

    b.choose(QStringLiteral("good.xml"));
    // A failed load after a good one keeps the buttons enabled and the good text. Each failed
    // choice adds a message, two in all.
    b.choose(QStringLiteral("unreadable.xml"));
    QCOMPARE(enabledCount(), GrabCount);
    QVERIFY(b.pad.PadText().contains("Good"));
    QCOMPARE(b.desktop.messages.size(), 2);
}

void TestFrmLocalPADs::chosenNameShowsAsWritten()
{
    Bar b;
    // Markup that a label would render, in a name a file can carry.
    const QString name = QStringLiteral("<b>x<i>y.xml");
    b.write(name, padFile("Bold"));
    b.bar->LoadLocalPadList();
    b.choose(name);
    QLabel *label = b.bar->lblLocalPADs();
    // The name label must be plain text, or the name would render as bold and italic markup.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), name);
}

// What happens to a listed file between the list's filling and the user's choice.
enum class Mishap {
    None,
    // The file is removed after the list was filled, so the entry names a file that is gone.
    Deleted,
    Unreadable, // injected: the superuser, who runs the tests in CI, reads any file
    // The file is replaced by a directory of the same name.
    FolderInItsPlace,
    // The file is replaced by a named pipe made with mkfifo at the same path.
    FifoInItsPlace,
    TooLarge,        // a sparse file one byte over the limit
    UndecodableName, // not a mishap: a name that is not UTF-8 must load all the same
};

// The bar after a failed load names the file whose fields the buttons copy: the one
// loaded before, or none.
void TestFrmLocalPADs::failedLoadChangesNothing_data()
{
    // Each mishap runs twice: with a file loaded before and with none, so the bar's "keep the
    // previous state" rule is checked both ways.
    QTest::addColumn<Mishap>("mishap");
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QString>("report"); // empty: the file loads

    // One row per mishap, with the exact message the bar must show. An empty report means the
    // choice must load.
    const struct
    {
        const char *name;
        Mishap mishap;
        QString report;
    } rows[] = {
        {"deleted after listing", Mishap::Deleted,
         QStringLiteral("Could not load b.xml: the file was not found.")},
        {"unreadable", Mishap::Unreadable,
         QStringLiteral("Could not load b.xml: permission to read the file was denied.")},
        {"folder in its place", Mishap::FolderInItsPlace,
         QStringLiteral("Could not load b.xml: it is not a regular file.")},
        {"FIFO in its place", Mishap::FifoInItsPlace,
         QStringLiteral("Could not load b.xml: it is not a regular file.")},
        {"too large", Mishap::TooLarge,
         QStringLiteral(
             "Could not load b.xml: the file is too large for a PAD file (the limit is 16 MB).")},
        {"undecodable name loads", Mishap::UndecodableName, QString()},
        {"nothing amiss", Mishap::None, QString()},
    };
    // Seven mishaps times two states give 14 rows.
    for (const auto &row : rows) {
        QTest::addRow("%s, a file loaded before", row.name) << row.mishap << true << row.report;
        QTest::addRow("%s, nothing loaded before", row.name) << row.mishap << false << row.report;
    }
}

void TestFrmLocalPADs::failedLoadChangesNothing()
{
    QFETCH(Mishap, mishap);
    QFETCH(bool, loadedBefore);
    QFETCH(QString, report);

    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("Alpha"));
    // Path of the file the mishaps act on. For UndecodableName a different file is used, reached
    // through native.
    const QString target = b.padsFolder() + QStringLiteral("/b.xml");
    QString shown = QStringLiteral("b.xml");
    // The byte path mkfifo and unlink use. For an undecodable name it is built by hand, since the
    // name exists only as bytes.
    QByteArray native = QFile::encodeName(target);
    if (mishap == Mishap::UndecodableName) {
        shown = QStringLiteral("caf\u00e9.xml");
        // Byte 0xE9 on its own is not valid UTF-8, so the name cannot come from a QString. The
        // list is still expected to show it as "café.xml".
        native = QFile::encodeName(b.padsFolder()) + "/caf\xe9.xml";
        // POSIX open with the raw bytes. O_EXCL makes the call fail if the name already exists,
        // and QVERIFY catches it.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        // The program name carries the same lone byte. The pad text check looks for "Caf\xe9"
        // after loading.
        const QByteArray text = padFile("Caf\xe9");
        // The whole file must be written in one call; a short write fails here.
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    } else {
        b.write(QStringLiteral("b.xml"), padFile("Bravo"));
    }
    // The list is filled once here. choose() refills it again when it opens the popup.
    b.bar->LoadLocalPadList();
    if (loadedBefore)
        b.choose(QStringLiteral("a.xml"));
    // State before the choice. A failed load must leave exactly this text and name.
    const QByteArray textBefore = b.pad.PadText();
    const QString nameBefore = b.bar->lblLocalPADs()->text();
    QCOMPARE(nameBefore, loadedBefore ? QStringLiteral("a.xml") : QString());

    // The mishap happens while the popup is open and already filled, so the list still shows the
    // entry when it is clicked.
    b.choose(shown, [&] {
        switch (mishap) {
        case Mishap::None:
        case Mishap::UndecodableName:
            break;
        case Mishap::Deleted:
            QVERIFY(QFile::remove(target));
            break;
        case Mishap::Unreadable:
            b.desktop.failReading(target, ReadFailure::PermissionDenied);
            break;
        case Mishap::FolderInItsPlace:
            QVERIFY(QFile::remove(target));
            QVERIFY(QDir().mkdir(target));
            break;
        case Mishap::FifoInItsPlace:
            QVERIFY(QFile::remove(target));
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
            break;
        case Mishap::TooLarge:
            // Growing the file to one byte over the limit makes a sparse file, so no 16 MB are
            // written.
            QVERIFY(QFile::resize(target, LocalPads::MaxPadFileSize + 1));
            break;
        }
    });

    // An empty report marks a row whose choice must succeed.
    const bool loads = report.isEmpty();
    // On success the label shows the chosen name. On failure it shows what it showed before, which
    // is empty when nothing was loaded.
    QCOMPARE(b.bar->lblLocalPADs()->text(), loads ? shown : nameBefore);
    if (loads)
        QVERIFY(b.pad.PadText().contains(mishap == Mishap::None ? "Bravo" : "Caf\xe9"));
    else
        QCOMPARE(b.pad.PadText(), textBefore);
    // Buttons are enabled when this load succeeded or an earlier one did. A failed first load
    // leaves them greyed.
    for (int i = 0; i < GrabCount; ++i)
        QCOMPARE(b.bar->lblGrab(i)->isEnabled(), loads || loadedBefore);
    if (loads) {
        QVERIFY(b.desktop.messages.isEmpty());
    } else {
        // Exactly one critical message per failed choice, with the "PAD file error" title.
        QCOMPARE(b.desktop.messages.size(), 1);
        QCOMPARE(b.desktop.messages[0].text, report);
        QCOMPARE(b.desktop.messages[0].title, QStringLiteral("PAD file error"));
        QCOMPARE(b.desktop.messages[0].style, MessageStyle::Critical);
    }
    if (mishap == Mishap::UndecodableName)
        QCOMPARE(::unlink(native.constData()), 0); // QTemporaryDir cannot spell it
}

// Choosing the entry already shown reads the file again, so edits on disk show without a refill of
// their own.
void TestFrmLocalPADs::sameEntryAgainReadsAnew()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("First"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));
    QVERIFY(b.pad.PadText().contains("First"));
    b.write(QStringLiteral("a.xml"), padFile("Second"));
    b.choose(QStringLiteral("a.xml"));
    QVERIFY(b.pad.PadText().contains("Second"));
}

void TestFrmLocalPADs::wheelLoadsNothing()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("First"));
    b.write(QStringLiteral("b.xml"), padFile("Second"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));

    DropDownList *list = b.bar->cmbLocalPADs();
    // Near the right edge and halfway down the list, a place the wheel reaches on a combo box.
    const QPointF at(list->width() - 3, list->height() / 2);
    // One notch down, 120 units, which would move a combo box to its next entry, b.xml.
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    // The wheel must neither load the other file nor change the current entry.
    QVERIFY(b.pad.PadText().contains("First"));
    QCOMPARE(list->currentText(), QStringLiteral("a.xml"));
}

void TestFrmLocalPADs::clickCopiesField()
{
    Bar b;
    // Written with "&amp;", so a plain click must copy the text as written, escape included.
    b.write(QStringLiteral("a.xml"), padFile("Quill &amp; Ink"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));

    QTest::mouseClick(b.bar->lblGrab(3), Qt::LeftButton); // Title
    // Each copy clears the clipboard and then sets it, in that order.
    QCOMPARE(b.clipboard.content, std::optional<QString>(QStringLiteral("Quill &amp; Ink")));
    QCOMPARE(b.clipboard.log,
             (QStringList{QStringLiteral("clear"), QStringLiteral("set:Quill &amp; Ink")}));

    // Button 5 builds its copy from the month, day and year of padFile: "04/09/2024".
    QTest::mouseClick(b.bar->lblGrab(5), Qt::LeftButton); // Date
    QCOMPARE(b.clipboard.content, std::optional<QString>(QStringLiteral("04/09/2024")));

    // Only the left button clicks, and only when released over the button it pressed.
    b.clipboard.log.clear();
    // A right click copies nothing. Neither does a left press released at (-5, 5), outside the
    // button it pressed.
    QTest::mouseClick(b.bar->lblGrab(3), Qt::RightButton);
    QTest::mousePress(b.bar->lblGrab(3), Qt::LeftButton);
    QTest::mouseRelease(b.bar->lblGrab(3), Qt::LeftButton, {}, QPoint(-5, 5));
    QVERIFY(b.clipboard.log.isEmpty());
}

void TestFrmLocalPADs::pressShowsStarCursorOnly_data()
{
    // The same behaviour is expected for left, right and middle buttons.
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestFrmLocalPADs::pressShowsStarCursorOnly()
{
    QFETCH(Qt::MouseButton, button);
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A"));
    b.bar->LoadLocalPadList();
    // The bar is placed and shown, so a press that moved the bar would change twipsRect.
    b.bar->moveTwips(1500, 3000);
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    b.choose(QStringLiteral("a.xml"));

    QSignalSpy down(b.bar.get(), &BarWindow::barMouseDown);
    QSignalSpy moved(b.bar.get(), &BarWindow::barMouseMove);
    const TwipsRect before = b.bar->twipsRect();
    // Button 8 is Char_Desc_250 (see toolTips). Before the press it must not have a cursor of its
    // own.
    GrabButton *label = b.bar->lblGrab(8);
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));

    // While pressed, the button shows a 32 x 32 bitmap cursor.
    QTest::mousePress(label, button, {}, QPoint(10, 7));
    QCOMPARE(label->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(label->cursor().pixmap().size(), QSize(32, 32));
    QTest::mouseMove(label, QPoint(20, 12));
    // The release removes the button's own cursor, so the default arrow is back.
    QTest::mouseRelease(label, button, {}, QPoint(20, 12));
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);

    // A press on a grab button is kept by the button: no barMouseDown or barMouseMove signal, and
    // the bar does not move.
    QCOMPARE(down.size(), 0);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(b.bar->twipsRect(), before);
}

void TestFrmLocalPADs::greyedButtonCopiesNothing()
{
    Bar b;
    QSignalSpy down(b.bar.get(), &BarWindow::barMouseDown);
    // Before any load the buttons are greyed. Clicks copy nothing and are not passed on to the bar
    // either.
    QTest::mouseClick(b.bar->lblGrab(3), Qt::LeftButton);
    QTest::mouseClick(b.bar->lblGrab(3), Qt::RightButton);
    QVERIFY(b.clipboard.log.isEmpty());
    QCOMPARE(down.size(), 0);
}

void TestFrmLocalPADs::doubleClickCopiesOnce()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A"));
    b.bar->LoadLocalPadList();
    b.bar->moveTwips(1500, 3000);
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    b.choose(QStringLiteral("a.xml"));
    // The log is cleared after choose(), so only the double-click's copies are counted.
    b.clipboard.log.clear();

    // Through the window, as the window system delivers it: press, release, press,
    // release, the second press turned into a double-click.
    GrabButton *label = b.bar->lblGrab(3);
    // Sent through the native window, so Qt turns the second press into a double-click as it would
    // for real input.
    QTest::mouseDClick(b.bar->windowHandle(), Qt::LeftButton, {},
                       label->mapTo(b.bar.get(), QPoint(10, 7)));
    // Only one clear-and-set pair: the double-click's second press must not copy again.
    QCOMPARE(b.clipboard.log, (QStringList{QStringLiteral("clear"), QStringLiteral("set:A")}));
    // The star cursor must be gone after the double-click too.
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
}

void TestFrmLocalPADs::shiftChangedWithinDoubleClick()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A &amp; B"));
    b.bar->LoadLocalPadList();
    b.bar->moveTwips(1500, 3000);
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    b.choose(QStringLiteral("a.xml"));

    GrabButton *label = b.bar->lblGrab(3);
    const QPointF at = label->mapTo(b.bar.get(), QPointF(10, 7));
    QWindow *window = b.bar->windowHandle();
    // Two clicks 20 ms apart, as the window system delivers them: the second press
    // becomes a double-click. QTest's own helpers keep presses apart, so the events are
    // made here with times of their own.
    static ulong time = 1'000'000;
    // Press, release, press, release at +0, +10, +20 and +30 ms. The first two carry the first
    // modifiers and the last two the second ones.
    const auto twoClicks = [&](Qt::KeyboardModifiers first, Qt::KeyboardModifiers second) {
        time += 100'000;
        const QPointF global = window->mapToGlobal(at);
        // Delivered through the native window with explicit timestamps, so the second press is
        // seen as a double-click of the first.
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, first, int(time));
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, first, int(time + 10));
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, second, int(time + 20));
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, second, int(time + 30));
        // Dispatches the queued events before the log is read.
        QCoreApplication::processEvents();
    };

    // Shift held for both: one copy. Shift pressed or let go in between: the second click
    // asks for the other form and copies it.
    b.clipboard.log.clear();
    // Shift for both clicks: one decoded copy, "A & B".
    twoClicks(Qt::ShiftModifier, Qt::ShiftModifier);
    QCOMPARE(b.clipboard.log, (QStringList{u"clear"_qs, u"set:A & B"_qs}));
    b.clipboard.log.clear();
    // Shift added on the second click: a copy as written, then a decoded one.
    twoClicks(Qt::NoModifier, Qt::ShiftModifier);
    QCOMPARE(b.clipboard.log,
             (QStringList{u"clear"_qs, u"set:A &amp; B"_qs, u"clear"_qs, u"set:A & B"_qs}));
    b.clipboard.log.clear();
    // Shift released before the second click: decoded first, then as written.
    twoClicks(Qt::ShiftModifier, Qt::NoModifier);
    QCOMPARE(b.clipboard.log,
             (QStringList{u"clear"_qs, u"set:A & B"_qs, u"clear"_qs, u"set:A &amp; B"_qs}));
}

void TestFrmLocalPADs::listAndNameLabelMouse()
{
    Bar b;
    QSignalSpy down(b.bar.get(), &BarWindow::barMouseDown);

    // The list keeps every press of its own.
    QTest::mouseClick(b.bar->cmbLocalPADs(), Qt::RightButton, {}, QPoint(5, 10));
    QTest::mouseClick(b.bar->cmbLocalPADs(), Qt::MiddleButton, {}, QPoint(5, 10));
    QCOMPARE(down.size(), 0);

    // The name label passes its press on, in its own twips.
    QTest::mousePress(b.bar->lblLocalPADs(), Qt::RightButton, {}, QPoint(4, 6));
    QCOMPARE(down.size(), 1);
    // First argument: the button, 2 for Qt::RightButton.
    QCOMPARE(down[0][0].toInt(), 2);
    // The label's own coordinates in twips: 4 px * 15 = 60 and 6 px * 15 = 90.
    QCOMPARE(down[0][1].toDouble(), 60.0);
    QCOMPARE(down[0][2].toDouble(), 90.0);
    QTest::mouseRelease(b.bar->lblLocalPADs(), Qt::RightButton, {}, QPoint(4, 6));
}

void TestFrmLocalPADs::toolTips()
{
    Bar b;
    // Before a load, a tooltip names only the button's field.
    QCOMPARE(b.bar->lblGrab(8)->toolTip(), QStringLiteral("Char_Desc_250"));
    // The Date button names all three fields it joins.
    QCOMPARE(b.bar->lblGrab(5)->toolTip(), QStringLiteral("Program_Release_Month/Day/Year"));
    QCOMPARE(b.bar->lblGrab(0)->toolTip(), QStringLiteral("Company_Name"));

    b.write(QStringLiteral("a.xml"),
            padFile("Quillet", "<Char_Desc_45>Copies one field.</Char_Desc_45>\r\n"
                               "<Char_Desc_80>Pen \xF0\x9F\x96\x8B</Char_Desc_80>\r\n"
                               "<Program_Version>1</Program_Version>\r\n"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));
    // After the load each tooltip counts its field: "Quillet" is 7 characters.
    QCOMPARE(b.bar->lblGrab(3)->toolTip(), QStringLiteral("Program_Name: 7 characters"));
    QCOMPARE(b.bar->lblGrab(6)->toolTip(), QStringLiteral("Char_Desc_45: 17 characters"));
    // Singular "character" for a count of 1.
    QCOMPARE(b.bar->lblGrab(4)->toolTip(), QStringLiteral("Program_Version: 1 character"));
    // A character beyond the first 65,536 counts once, though it takes two UTF-16 units;
    // a web form counts the units, and the tooltip says so.
    QCOMPARE(b.bar->lblGrab(7)->toolTip(),
             QStringLiteral("Char_Desc_80: 5 characters\nA web form counts it as 6 (an emoji "
                            "counts twice)"));
    // The date copy "04/09/2024" is 10 characters.
    QCOMPARE(b.bar->lblGrab(5)->toolTip(),
             QStringLiteral("Program_Release_Month/Day/Year: 10 characters"));
    // Absent from the file, the field counts 0 characters.
    QCOMPARE(b.bar->lblGrab(8)->toolTip(), QStringLiteral("Char_Desc_250: 0 characters"));
}

void TestFrmLocalPADs::shiftClickCopiesDecoded()
{
    Bar b;
    // Written with "&amp;": 16 characters as written, 12 decoded ("Smith & Sons").
    b.write(QStringLiteral("a.xml"),
            padFile("Plain", "<Company_Name>Smith &amp; Sons</Company_Name>\r\n"
                             "<Program_Release_Month><![CDATA[04]]></Program_Release_Month>\r\n"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));

    GrabButton *auth = b.bar->lblGrab(0);
    // Plain, Shift, plain: Shift applies only to the click it is held for, and nothing carries
    // over between clicks.
    QTest::mouseClick(auth, Qt::LeftButton);
    QTest::mouseClick(auth, Qt::LeftButton, Qt::ShiftModifier);
    QTest::mouseClick(auth, Qt::LeftButton);
    QCOMPARE(b.clipboard.log,
             (QStringList{u"clear"_qs, u"set:Smith &amp; Sons"_qs, u"clear"_qs,
                          u"set:Smith & Sons"_qs, u"clear"_qs, u"set:Smith &amp; Sons"_qs}));
    // The first month tag in the file is the CDATA one: the date is built from decoded
    // parts.
    b.clipboard.log.clear();
    // A Shift+click on the Date button copies "04/09/2024", the same as a plain click.
    QTest::mouseClick(b.bar->lblGrab(GrabDateIndex), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(b.clipboard.log, (QStringList{u"clear"_qs, u"set:04/09/2024"_qs}));

    // The tooltip says when a Shift+click copies something else, and only then.
    QCOMPARE(auth->toolTip(), QStringLiteral("Company_Name: 16 characters\n"
                                             "Shift+click copies it decoded: 12 characters"));
    // "Plain" has nothing to decode, so its tooltip has no Shift+click line.
    QCOMPARE(b.bar->lblGrab(3)->toolTip(), QStringLiteral("Program_Name: 5 characters"));
}

void TestFrmLocalPADs::limitMarks_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length"); // decoded
    QTest::addColumn<QString>("toolTip");

    // Limits of buttons 6 to 10 in order, matching their captions.
    const int limits[] = {45, 80, 250, 450, 2000};
    for (int k = 0; k < 5; ++k) {
        // Button 6 + k carries limits[k], so index and limit stay paired.
        const int index = 6 + k;
        const int limit = limits[k];
        // The field the tooltip names, such as Char_Desc_45 for button 6.
        const QString field = QStringLiteral("Char_Desc_%1").arg(limit);
        // Written with "&amp;" for every tenth character: longer as written than decoded.
        const auto tip = [&](int n) {
            // description() writes "&amp;" once per started ten characters: n + 4 * ((n + 9) /
            // 10). For n = 46 that is 46 + 4 * 5 = 66.
            const int written = n + 4 * ((n + 9) / 10);
            return QStringLiteral("%1: %2 characters\nShift+click copies it decoded: %3 characters")
                .arg(field)
                .arg(written)
                .arg(n);
        };
        // Below the limit and at it carry no over-limit line: only a length above the limit is
        // marked.
        QTest::addRow("%d below", limit) << index << limit - 1 << tip(limit - 1);
        QTest::addRow("%d at", limit) << index << limit << tip(limit);
        // One above: the line is singular, "1 character over".
        QTest::addRow("%d one above", limit)
            << index << limit + 1
            << QString(tip(limit + 1) +
                       QStringLiteral("\n1 character over the limit of %1").arg(limit));
        // Twelve above: plural, with the count taken from the decoded length, since 57 - 45 = 12.
        QTest::addRow("%d above", limit)
            << index << limit + 12
            << QString(tip(limit + 12) +
                       QStringLiteral("\n12 characters over the limit of %1").arg(limit));
    }
}

void TestFrmLocalPADs::limitMarks()
{
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(QString, toolTip);

    // The element is built from the button's caption, so button 6 gives Char_Desc_45.
    const QByteArray element = "Char_Desc_" + QByteArray(GrabTable[size_t(index)].caption);
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A", description(element, length)));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));

    auto *button = qobject_cast<GrabButton *>(b.bar->lblGrab(index));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), toolTip);
    // The limit is the caption read as a number.
    const int limit = QByteArray(GrabTable[size_t(index)].caption).toInt();
    // Judged on the decoded length, the length field in the data row.
    const bool over = length > limit;
    QCOMPARE(button->isOverLimit(), over);
    // The caption shows in red, in the colours a bar shows (it is never the active window).
    const QColor expected = over ? GrabButton::overLimitColour() : QColor(Qt::black);
    QCOMPARE(button->palette().color(QPalette::Inactive, QPalette::WindowText), expected);
    QCOMPARE(button->palette().color(QPalette::Active, QPalette::WindowText), expected);
    // No other button is marked.
    for (int i = 0; i < GrabCount; ++i) {
        if (i != index)
            QVERIFY2(!qobject_cast<GrabButton *>(b.bar->lblGrab(i))->isOverLimit(),
                     qPrintable(QString::number(i)));
    }
    // The copy is never cut.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(b.clipboard.content->size(), length);
}

void TestFrmLocalPADs::overLimitColourReads()
{
    // Readable on the descriptions' background, and clearly not the black of the others.
    const QColor background(244, 247, 225);
    // At least 4.5 to 1 in contrast, and saturation of at least 0.9, so the mark is clearly not a
    // grey.
    QVERIFY(contrast(GrabButton::overLimitColour(), background) >= 4.5);
    QVERIFY(GrabButton::overLimitColour().hsvSaturationF() >= 0.9);

    Bar b;
    // 46 decoded characters against the limit of 45 marks button 6.
    b.write(QStringLiteral("a.xml"), padFile("A", description("Char_Desc_45", 46)));
    b.bar->LoadLocalPadList();
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    b.choose(QStringLiteral("a.xml"));
    // Drawn in red: the caption's darkest pixel is reddish, not grey.
    const QImage image = b.bar->lblGrab(6)->grab().toImage();
    int reddest = 0;
    // The outer two pixels are skipped, so the border does not count. Only the caption can give a
    // red-minus-green above 100.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const QColor c = image.pixelColor(x, y);
            reddest = std::max(reddest, c.red() - c.green());
        }
    }
    QVERIFY2(reddest > 100, qPrintable(QString::number(reddest)));
}

void TestFrmLocalPADs::reloadKeepsNameAndUpdatesHints()
{
    Bar b;
    QSignalSpy loaded(b.bar.get(), &FrmLocalPADs::padLoaded);
    b.write(QStringLiteral("a.xml"), padFile("Before"));
    b.write(QStringLiteral("b.xml"), padFile("Other"));
    // Nothing loaded yet, so a reload has no file to read and leaves the text empty.
    b.bar->reloadPad(); // nothing loaded yet: nothing happens
    QVERIFY(b.pad.PadText().isEmpty());
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));
    QCOMPARE(loaded.size(), 1);
    // padLoaded carries the full path of the file chosen.
    QCOMPARE(loaded[0][0].toString(), b.padsFolder() + QStringLiteral("/a.xml"));
    QVERIFY(!qobject_cast<GrabButton *>(b.bar->lblGrab(6))->isOverLimit());

    // The new Program_Name is 16 characters as written and 12 decoded. The description is 50
    // decoded characters, over 45.
    b.write(QStringLiteral("a.xml"), padFile("After &amp; more", description("Char_Desc_45", 50)));
    // A reload rereads the loaded file: text, limit marks and tooltips follow, and the shown name
    // stays.
    b.bar->reloadPad();
    QVERIFY(b.pad.PadText().contains("After"));
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("a.xml"));
    QVERIFY(qobject_cast<GrabButton *>(b.bar->lblGrab(6))->isOverLimit());
    QCOMPARE(b.bar->lblGrab(3)->toolTip(),
             QStringLiteral(
                 "Program_Name: 16 characters\nShift+click copies it decoded: 12 characters"));
    // A reload emits no padLoaded: it is no new choice.
    QCOMPARE(loaded.size(), 1); // a reload is no new choice

    // A file that went keeps the last text loaded.
    QVERIFY(QFile::remove(b.padsFolder() + QStringLiteral("/a.xml")));
    const QByteArray kept = b.pad.PadText();
    // With the file gone, a reload keeps the last text and shows no message.
    b.bar->reloadPad();
    QCOMPARE(b.pad.PadText(), kept);
    QVERIFY(b.desktop.messages.isEmpty());
}

void TestFrmLocalPADs::dropAcceptsOnlyPadFiles_data()
{
    QTest::addColumn<QStringList>("names"); // in the drop folder; "http:" for a web address
    QTest::addColumn<bool>("accepted");
    // Every dropped item must be a local file ending in .xml. Case does not matter, so "B.XML"
    // passes.
    QTest::newRow("PAD file") << QStringList{u"a.xml"_qs} << true;
    QTest::newRow("two PAD files") << QStringList{u"a.xml"_qs, u"B.XML"_qs} << true;
    QTest::newRow("text file") << QStringList{u"notes.txt"_qs} << false;
    // One unfit item refuses the whole drag, even when the others are PAD files.
    QTest::newRow("PAD file and text file") << QStringList{u"a.xml"_qs, u"notes.txt"_qs} << false;
    // "folder.xml" ends in .xml but is a directory, and is refused.
    QTest::newRow("folder") << QStringList{u"folder.xml"_qs} << false;
    QTest::newRow("web address") << QStringList{u"http:"_qs} << false;
}

void TestFrmLocalPADs::dropAcceptsOnlyPadFiles()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    Bar b;
    // The source folder lies beside the PAD folder inside the temporary folder, so nothing leaks
    // out.
    const QString from = b.dir.path() + QStringLiteral("/from");
    // Makes the directory named folder.xml ahead of time for the folder row.
    QVERIFY(QDir().mkpath(from + QStringLiteral("/folder.xml")));
    QList<QUrl> urls;
    for (const QString &name : names) {
        // Stands for a web address: a non-local URL ending in .xml.
        if (name == QLatin1String("http:")) {
            urls.append(QUrl(QStringLiteral("http://example.net/a.xml")));
            continue;
        }
        QFile file(from + QLatin1Char('/') + name);
        // Names starting with "folder" are not written as files, so their URL points to the
        // directory.
        if (!name.startsWith(QLatin1String("folder"))) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(padFile("Dropped"));
            file.close();
        }
        urls.append(QUrl::fromLocalFile(file.fileName()));
    }
    // Only acceptance is checked: drag() with drop false copies nothing.
    QCOMPARE(b.drag(urls, false), accepted);
}

void TestFrmLocalPADs::dropAddsAndLoadsFirst()
{
    Bar b;
    QSignalSpy loaded(b.bar.get(), &FrmLocalPADs::padLoaded);
    // A file of the same name already exists, so the dropped copy must get another name.
    b.write(QStringLiteral("second.xml"), padFile("Already here"));
    const QString from = b.dir.path() + QStringLiteral("/from");
    QVERIFY(QDir().mkpath(from));
    for (const char *name : {"second.xml", "first.xml"}) {
        QFile file(from + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The program names tell the copies apart: "Dropped second.xml" against "Already here".
        file.write(padFile(QByteArray("Dropped ") + name));
    }
    // The first file dropped is loaded, though it sorts after the other.
    QVERIFY(b.drag({QUrl::fromLocalFile(from + QStringLiteral("/second.xml")),
                    QUrl::fromLocalFile(from + QStringLiteral("/first.xml"))},
                   true));
    // Added once the drop has been answered.
    QTRY_COMPARE(loaded.size(), 1);
    // Name clash resolved as "second (2).xml": the original stays and both new files are listed.
    QCOMPARE(b.entries(), (QStringList{u"first.xml"_qs, u"second (2).xml"_qs, u"second.xml"_qs}));
    // The loaded entry is shown in the name label and selected in the list.
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("second (2).xml"));
    QCOMPARE(b.bar->cmbLocalPADs()->currentText(), QStringLiteral("second (2).xml"));
    QCOMPARE(loaded[0][0].toString(), b.padsFolder() + QStringLiteral("/second (2).xml"));
    QVERIFY(b.pad.PadText().contains("Dropped second.xml"));
    QVERIFY(b.bar->lblGrab(3)->isEnabled());
    QVERIFY(b.desktop.messages.isEmpty());
}

void TestFrmLocalPADs::dropFailureIsReported()
{
    Bar b;
    QSignalSpy loaded(b.bar.get(), &FrmLocalPADs::padLoaded);
    const QString from = b.dir.path() + QStringLiteral("/from");
    QVERIFY(QDir().mkpath(from));
    QFile file(from + QStringLiteral("/a.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(padFile("A"));
    file.close();
    // The fake desktop fails the copy of this file with the given reason.
    b.desktop.failCopy.insert(file.fileName(), QStringLiteral("Disk quota exceeded"));

    // The drag is still accepted. The failure comes later, once the copy is tried.
    QVERIFY(b.drag({QUrl::fromLocalFile(file.fileName())}, true));
    QTRY_COMPARE(b.desktop.messages.size(), 1);
    QCOMPARE(b.desktop.messages[0].title, QStringLiteral("PAD file error"));
    QCOMPARE(b.desktop.messages[0].style, MessageStyle::Critical);
    // The message ends with the quoted file name and the reason.
    QVERIFY(b.desktop.messages[0].text.endsWith(QStringLiteral("\"a.xml\": Disk quota exceeded")));
    // Nothing loads and the buttons stay greyed.
    QCOMPARE(loaded.size(), 0);
    QVERIFY(!b.bar->lblGrab(3)->isEnabled());
}

void TestFrmLocalPADs::accessibleNames()
{
    Bar b;
    const auto name = [](QObject *object) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(object);
        return a ? a->text(QAccessible::Name) : QStringLiteral("<none>");
    };
    QCOMPARE(name(b.bar.get()), QStringLiteral("PAD bar"));
    QCOMPARE(name(b.bar->cmbLocalPADs()), QStringLiteral("PAD files"));
    // The name label's accessible name states "none" before any load.
    QCOMPARE(name(b.bar->lblLocalPADs()), QStringLiteral("PAD file: none"));

    QStringList names;
    for (int i = 0; i < GrabCount; ++i) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b.bar->lblGrab(i));
        QVERIFY(a);
        // Every grab button is exposed as a button, named by caption and field.
        QCOMPARE(a->role(), QAccessible::Button);
        names << a->text(QAccessible::Name);
    }
    QCOMPARE(names[0], QStringLiteral("Auth, Company_Name"));
    QCOMPARE(names[3], QStringLiteral("Title, Program_Name"));
    QCOMPARE(names[5], QStringLiteral("Date, Program_Release_Month/Day/Year"));
    QCOMPARE(names[10], QStringLiteral("2000, Char_Desc_2000"));
    QCOMPARE(names[22], QStringLiteral("OS, Program_OS_Support"));

    // Greyed until a file is loaded; then "press" copies as a click does.
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(b.bar->lblGrab(3));
    // Greyed until a load: pressing it through accessibility copies nothing.
    QVERIFY(title->state().disabled);
    QVERIFY(title->actionInterface());
    title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(b.clipboard.log.isEmpty());

    b.write(QStringLiteral("a.xml"), padFile("Quill &amp; Ink"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));
    QVERIFY(!title->state().disabled);
    // After the load the button offers exactly one action, press.
    QCOMPARE(title->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press copies the field as a click does. It is polled, since it may be queued.
    QTRY_COMPARE(b.clipboard.log, (QStringList{u"clear"_qs, u"set:Quill &amp; Ink"_qs}));
    QCOMPARE(name(b.bar->lblLocalPADs()), QStringLiteral("PAD file: a.xml"));
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("a.xml"));
}

void TestFrmLocalPADs::captionsFitAtEachDpi_data()
{
    QTest::addColumn<int>("dpi");
    // 96, 120, 144 and 192 dpi: scale factors of 1, 1.25, 1.5 and 2.
    for (int dpi : {96, 120, 144, 192})
        QTest::addRow("%d dpi", dpi) << dpi;
}

void TestFrmLocalPADs::captionsFitAtEachDpi()
{
    QFETCH(int, dpi);
    // The bar as a screen of that density makes it: places and font scaled alike.
    Twips::setLogicalDpi(dpi);
    BarWindow::installBarFont();
    // Runs when the function returns, including an early return from a failed QVERIFY, so later
    // tests see 96 dpi again.
    const auto restore = qScopeGuard([] {
        Twips::setLogicalDpi(96);
        BarWindow::installBarFont();
    });
    Bar b;
    // 11970 twips scaled to dpi, plus the 2 px border. At 96 dpi that is 798 + 2 = 800; at 120
    // dpi, lround(997.5) = 998, giving 1000.
    QCOMPARE(b.bar->width(), int(std::lround(11970.0 * dpi / 1440)) + 2);
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));

    for (int i = 0; i < GrabCount; ++i) {
        GrabButton *label = b.bar->lblGrab(i);
        // Measured on each button's own grab, in device pixels.
        const Spare spare = captionSpare(label);
        const QString where = QStringLiteral("%1 at %2 dpi: %3 %4 %5 %6 px spare in %7x%8")
                                  .arg(label->text())
                                  .arg(dpi)
                                  .arg(spare.left)
                                  .arg(spare.right)
                                  .arg(spare.top)
                                  .arg(spare.bottom)
                                  .arg(label->width())
                                  .arg(label->height());
        // At least one free pixel on every side, and a pixel size of at least 9 at 96 dpi or 18 at
        // 192, 9 * dpi / 96 in general.
        QVERIFY2(spare.left >= 1 && spare.right >= 1, qPrintable(where));
        QVERIFY2(spare.top >= 1 && spare.bottom >= 1, qPrintable(where));
        // Fitting never makes the captions small: at most a tenth below the bar's font.
        QVERIFY2(QFontInfo(label->font()).pixelSize() * 10 >= 9 * dpi * 10 / 96, qPrintable(where));
    }
}

// Run with QT_SCALE_FACTOR as Qt itself scales on a dense screen (QT_FONT_DPI=192 on X11
// gives a device pixel ratio of 2): every caption fits in device pixels too.
void TestFrmLocalPADs::captionsFitAtScreenScale()
{
    Bar b;
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    // The scale Qt applies from QT_SCALE_FACTOR, or 1 when it is unset.
    const double scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    // The bar must take the scale from the environment, or the captions would be measured at the
    // wrong scale.
    QCOMPARE(b.bar->devicePixelRatioF(), scale);
    for (int i = 0; i < GrabCount; ++i) {
        GrabButton *label = b.bar->lblGrab(i);
        // captionSpare works on grabs in device pixels, so the check holds at the scaled
        // resolution.
        const Spare spare = captionSpare(label);
        const QString where = QStringLiteral("%1 at scale %2: %3 %4 %5 %6 px spare")
                                  .arg(label->text())
                                  .arg(scale)
                                  .arg(spare.left)
                                  .arg(spare.right)
                                  .arg(spare.top)
                                  .arg(spare.bottom);
        QVERIFY2(spare.left >= 1 && spare.right >= 1, qPrintable(where));
        QVERIFY2(spare.top >= 1 && spare.bottom >= 1, qPrintable(where));
    }
}

void TestFrmLocalPADs::nextMarkFollowsTheButton()
{
    Bar b;
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    // Marks button 3 as the next step of a fill order.
    b.bar->fillMenu()->setNextButton(3);
    auto *mark = b.bar->findChild<QWidget *>(QStringLiteral("nextMark"));
    QVERIFY(mark);
    QVERIFY(mark->isVisible());
    // The mark covers the button exactly.
    QCOMPARE(mark->geometry(), b.bar->lblGrab(3)->geometry());
    // Drawn in black over the button, in a shape that does not rest on colour: the
    // button's picture changes where the mark is.
    const QImage before = b.bar->lblGrab(4)->grab().toImage();
    b.bar->fillMenu()->setNextButton(4);
    QCOMPARE(mark->geometry(), b.bar->lblGrab(4)->geometry());
    // Grabbed from the bar, so the mark above the button is part of the picture.
    QImage withMark =
        static_cast<QWidget *>(b.bar.get())->grab(b.bar->lblGrab(4)->geometry()).toImage();
    // Converted to the format of the first grab, so only pixel content is compared.
    QVERIFY(withMark.convertToFormat(before.format()) != before);
    // The mark takes no click from the button under it.
    QVERIFY(mark->testAttribute(Qt::WA_TransparentForMouseEvents));
    // No next step hides the mark.
    b.bar->fillMenu()->setNextButton(std::nullopt);
    QVERIFY(!mark->isVisible());
    // A skip step is a click on the name label: the mark goes there.
    b.bar->fillMenu()->setNextButton(FillOrder::Skip);
    QVERIFY(mark->isVisible());
    const QLabel *name = b.bar->lblLocalPADs();
    QCOMPARE(mark->geometry(), QRect(name->mapTo(b.bar.get(), QPoint(0, 0)), name->size()));
}

// The recording and the end of an order show on the name label itself, not only in a tooltip.
void TestFrmLocalPADs::fillSignShowsRecordingAndEnd()
{
    Bar b;
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    FillMenu *menu = b.bar->fillMenu();
    QLabel *sign = menu->lblFillSign();
    QVERIFY(sign);
    // The sign is hidden until recording starts.
    QVERIFY(!sign->isVisible());
    menu->setRecording(0);
    QVERIFY(sign->isVisible());
    // Shows the count of recorded steps, starting from 0.
    QVERIFY2(sign->text().contains(QStringLiteral("REC 0")), qPrintable(sign->text()));
    menu->setRecording(3);
    QVERIFY2(sign->text().contains(QStringLiteral("REC 3")), qPrintable(sign->text()));
    // The sign stays within the name label.
    QVERIFY(sign->geometry().right() <= b.bar->lblLocalPADs()->width());
    menu->setRecording(std::nullopt);
    QVERIFY(!sign->isVisible());
    // The end of an order shows for a moment, then goes.
    menu->showOrderEnded();
    QVERIFY(sign->isVisible());
    QVERIFY2(sign->text().contains(QStringLiteral("Done")), qPrintable(sign->text()));
    QTRY_VERIFY_WITH_TIMEOUT(!sign->isVisible(), FillMenu::EndShownMs + 3000);
}

void TestFrmLocalPADs::fillOrdersSubmenu()
{
    Bar b;
    QSignalSpy chosen(b.bar->fillMenu(), &FillMenu::fillOrderChosen);
    QSignalSpy deleted(b.bar->fillMenu(), &FillMenu::fillOrderDeleted);
    QMenu *orders = b.bar->fillMenu()->mnuFillOrders();
    const auto captions = [](const QMenu *menu) {
        QStringList out;
        for (const QAction *a : menu->actions())
            out << (a->isSeparator()
                        ? QStringLiteral("-")
                        : a->text() + (a->isChecked() ? QStringLiteral(" *") : QString()));
        return out;
    };
    // With no orders, "No Fill Order" is checked and "Delete Fill Order" follows.
    QCOMPARE(captions(orders),
             (QStringList{QStringLiteral("No Fill Order *"), QStringLiteral("Delete Fill Order")}));
    // The orders are listed first, then a separator. The current order is checked and "No Fill
    // Order" is not.
    b.bar->fillMenu()->setFillOrders({QStringLiteral("Site A"), QStringLiteral("Site B")},
                                     QStringLiteral("Site B"));
    QCOMPARE(captions(orders),
             (QStringList{QStringLiteral("Site A"), QStringLiteral("Site B *"), QStringLiteral("-"),
                          QStringLiteral("No Fill Order"), QStringLiteral("Delete Fill Order")}));
    // Filled anew from one of its own items: the item that fired stays valid until then.
    connect(b.bar->fillMenu(), &FillMenu::fillOrderChosen, b.bar.get(), [&b](const QString &name) {
        b.bar->fillMenu()->setFillOrders({QStringLiteral("Site A")}, name);
    });
    // Triggers "Site A": its signal fires once with the name.
    orders->actions().at(0)->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("Site A"));
    // Old items are removed only once events run.
    QApplication::processEvents(); // the old items go
    QCOMPARE(captions(orders),
             (QStringList{QStringLiteral("Site A *"), QStringLiteral("-"),
                          QStringLiteral("No Fill Order"), QStringLiteral("Delete Fill Order")}));
    // The last action is "Delete Fill Order". Its submenu lists the orders, and its first item
    // deletes "Site A".
    QMenu *remove = orders->actions().last()->menu();
    QVERIFY(remove);
    remove->actions().at(0)->trigger();
    QCOMPARE(deleted.size(), 1);
    QCOMPARE(deleted.at(0).at(0).toString(), QStringLiteral("Site A"));
}

void TestFrmLocalPADs::nameLabelClickWithoutDrag()
{
    Bar b;
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    QSignalSpy clicked(b.bar.get(), &FrmLocalPADs::nameClicked);
    QLabel *name = b.bar->lblLocalPADs();
    // A left click emits nameClicked once. A right click does not.
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(clicked.size(), 1);
    QTest::mouseClick(name, Qt::RightButton, {}, QPoint(20, 5));
    QTest::mousePress(name, Qt::LeftButton, {}, QPoint(5, 5));
    // Released 55 px away from the press: a drag, not a click.
    QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(60, 5)); // a drag
    QCOMPARE(clicked.size(), 1);
}

void TestFrmLocalPADs::descriptionLanguageMenu()
{
    Bar b;
    QMenu *menu = b.bar->mnuDescriptionLanguage();
    QCOMPARE(menu->objectName(), u"mnuDescriptionLanguage"_qs);
    QCOMPARE(menu->title(), u"Description Language"_qs);
    // Greyed and empty until a file with languages is loaded.
    QVERIFY(!menu->isEnabled());
    QVERIFY(menu->actions().isEmpty());

    // Sample data comes from the folder in QUILLET_TEST_DATA.
    QFile three(qEnvironmentVariable("QUILLET_TEST_DATA") + u"/pad/threelanguages.xml"_qs);
    QVERIFY(three.open(QIODevice::ReadOnly));
    b.write(u"one.xml"_qs, padFile("One"));
    b.write(u"three.xml"_qs, three.readAll());

    // One language: listed, checked, but nothing to choose.
    b.choose(u"one.xml"_qs);
    // One language only: listed and checked, but nothing else to choose, so the menu stays greyed.
    QVERIFY(!menu->isEnabled());
    b.choose(u"three.xml"_qs);
    QVERIFY(menu->isEnabled());
    QStringList names;
    for (const QAction *action : menu->actions())
        names << action->text() + (action->isChecked() ? u" *"_qs : QString());
    // Listed in file order, names as written, with English checked.
    QCOMPARE(names, (QStringList{u"English *"_qs, u"German"_qs, u"FRENCH"_qs}));
    QVERIFY(b.bar->lblLocalPADs()->toolTip().contains(u"Description language: English"_qs));
    QVERIFY(!b.bar->lblGrab(11)->toolTip().contains(u"Missing"_qs));

    QSignalSpy chosen(b.bar.get(), &FrmLocalPADs::descriptionLanguageChosen);
    // Choosing FRENCH emits its name and checks it.
    menu->actions().at(2)->trigger();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), u"FRENCH"_qs);
    QVERIFY(menu->actions().at(2)->isChecked());
    QVERIFY(b.bar->lblLocalPADs()->toolTip().contains(u"Description language: FRENCH"_qs));
    // Tooltips follow the choice: French has no keywords.
    QVERIFY(b.bar->lblGrab(11)->toolTip().contains(u"Missing in FRENCH"_qs));
    QVERIFY(!b.bar->lblGrab(6)->toolTip().contains(u"Missing"_qs));
    QTest::mouseClick(b.bar->lblGrab(6), Qt::LeftButton);
    // A click now copies the French description.
    QCOMPARE(b.clipboard.content, std::optional<QString>(u"Un sablier pour le bureau"_qs));
}

void TestFrmLocalPADs::formCountsEmojiTwice_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("text"); // of the button's field
    QTest::addColumn<bool>("over");
    QTest::addColumn<QString>("toolTip");

    // U+1F600 is 4 bytes in UTF-8 and 2 units in UTF-16.
    const QByteArray smile = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
    // The case: 45 characters with two emoji are 47 units, and a form of
    // maxlength 45 would cut the text.
    QTest::newRow("45 characters, two emoji")
        << 6 << QByteArray(43, 'a') + smile + smile << true
        << u"Char_Desc_45: 45 characters\nA web form counts it as 47 (an emoji counts twice)\n"
           u"2 characters over the limit of 45"_qs;
    // 42 + 1 emoji = 43 characters and 44 units, within 45.
    QTest::newRow("43 characters, one emoji")
        << 6 << QByteArray(42, 'a') + smile << false
        << u"Char_Desc_45: 43 characters\nA web form counts it as 44 (an emoji counts twice)"_qs;
    // Line breaks as a form counts them: CRLF once (and a finding, since the 45 is one
    // line).
    QTest::newRow("CRLF counts once")
        << 6 << QByteArray(22, 'a') + "\r\n" + QByteArray(22, 'b') << false
        << u"Char_Desc_45: 46 characters\nShift+click copies it decoded: 45 characters\n"
           u"PAD rule broken: One line: the 45 description holds a line break"_qs;
    // A lone CR becomes LF: the decoded copy differs at the same length.
    QTest::newRow("lone CR")
        << 6 << QByteArray(22, 'a') + "\r" + QByteArray(22, 'b') << false
        << u"Char_Desc_45: 45 characters\nShift+click copies it decoded: 45 characters\n"
           u"PAD rule broken: One line: the 45 description holds a line break"_qs;
    // The title's limit, as a form counts it: a title of 40 characters that a form of
    // maxlength 40 would cut.
    QTest::newRow("Title 40 characters with an emoji")
        << 3 << QByteArray(39, 't') + smile << true
        << u"Program_Name: 40 characters\nA web form counts it as 41 (an emoji counts twice)\n"
           u"1 character over the limit of 40"_qs;
    // A CR and a LF written as references stay in the decoded copy, and a form counts them
    // as one line break.
    QTest::newRow("Title with CR and LF references")
        << 3 << QByteArray(20, 't') + "&#13;&#10;" + QByteArray(20, 'u') << true
        << u"Program_Name: 50 characters\nShift+click copies it decoded: 42 characters\n"
           u"A web form counts it as 41 (a CR and LF count once)\n"
           u"1 character over the limit of 40"_qs;
}

void TestFrmLocalPADs::formCountsEmojiTwice()
{
    QFETCH(int, index);
    QFETCH(QByteArray, text);
    QFETCH(bool, over);
    QFETCH(QString, toolTip);

    Bar b;
    // The title is the file's first Program_Name.
    b.write(u"a.xml"_qs,
            index == 3 ? padFile(text) : padFile("A", "<Char_Desc_45>" + text + "</Char_Desc_45>"));
    b.bar->LoadLocalPadList();
    b.choose(u"a.xml"_qs);
    auto *button = qobject_cast<GrabButton *>(b.bar->lblGrab(index));
    // Over-limit status comes from the count a web form makes.
    QCOMPARE(button->isOverLimit(), over);
    QCOMPARE(button->toolTip(), toolTip);
    // The copy is never cut; a Shift+click decodes it and ends its raw lines with LF.
    QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(b.clipboard.content,
             std::optional<QString>(XmlText::decoded(QString::fromUtf8(text))));
    // A plain click copies the field exactly as written.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(b.clipboard.content, std::optional<QString>(QString::fromUtf8(text)));
}

void TestFrmLocalPADs::ruleMarks()
{
    Bar b;
    b.write(u"a.xml"_qs,
            padFile("A", "<Program_Version>v 1</Program_Version>"
                         "<Company_WebSite_URL>www.example.org</Company_WebSite_URL>"));
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    // Nothing loaded: nothing marked.
    for (int i = 0; i < GrabCount; ++i)
        QVERIFY(!b.bar->lblGrab(i)->isRuleBroken());

    b.bar->LoadLocalPadList();
    b.choose(u"a.xml"_qs);
    GrabButton *version = b.bar->lblGrab(4);
    GrabButton *site = b.bar->lblGrab(2);
    GrabButton *title = b.bar->lblGrab(3);
    // Both broken fields are marked; the title is not.
    QVERIFY(version->isRuleBroken());
    QVERIFY(site->isRuleBroken());
    QVERIFY(!title->isRuleBroken());
    // Not the over-limit mark: the caption keeps its colour.
    QVERIFY(!version->isOverLimit());
    QCOMPARE(version->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::black));
    QVERIFY(version->toolTip().endsWith(
        u"\nPAD rule broken: Version: only letters, digits, '.', '_' and '-', at most 15 of them"_qs));
    QVERIFY(site->toolTip().contains(u"PAD rule broken: Web address: not an absolute"_qs));

    // The mark is a dotted line of its own colour at the bottom of the inside, where a
    // caption never draws; a button without a finding has none.
    // Counted on the button's picture as the bar shows it, with whatever lies over it.
    const auto pixelsOnRow = [&b](GrabButton *label, int row, const QColor &colour) {
        // Grabbed from the bar, so the next-step mark above the button is included.
        const QImage image = static_cast<QWidget *>(b.bar.get())->grab(label->geometry()).toImage();
        // The row is in logical pixels, scaled by the device pixel ratio into the grab.
        const int y = int(std::lround(row * label->devicePixelRatioF()));
        int n = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Within 40 of each channel counts as the colour.
            n += std::abs(c.red() - colour.red()) < 40 &&
                 std::abs(c.green() - colour.green()) < 40 &&
                 std::abs(c.blue() - colour.blue()) < 40;
        }
        return n;
    };
    const auto markPixels = [&pixelsOnRow](GrabButton *label) {
        // The mark sits on the bottom row of the contents rectangle.
        return pixelsOnRow(label, label->contentsRect().bottom(), GrabButton::ruleMarkColour());
    };
    // At least four dots on the version button, none on the title.
    QVERIFY(markPixels(version) >= 4);
    QCOMPARE(markPixels(title), 0);

    // A fill order's next-step mark over a marked button hides neither mark: its black bar
    // along the foot, and the dots on it.
    b.bar->fillMenu()->setNextButton(4);
    QVERIFY(markPixels(version) >= 4);
    // The black bar lies one row above the dots and must cover at least half the width.
    const int barRow = version->contentsRect().bottom() - 1;
    QVERIFY(pixelsOnRow(version, barRow, Qt::black) >= version->width() / 2);

    // The name's tooltip sums up the file's findings.
    const QString nameTip = b.bar->lblLocalPADs()->toolTip();
    // The name label sums up every finding under "PAD rules broken:".
    QVERIFY2(nameTip.contains(u"PAD rules broken:\n"_qs), qPrintable(nameTip));
    QVERIFY(nameTip.contains(u"\nVer: Version: "_qs));
    QVERIFY(nameTip.contains(u"\nSite: Web address: "_qs));
    // "Auth" reports Company_Name missing, since padFile writes none.
    QVERIFY(nameTip.contains(u"\nAuth: Required field: Company_Name is missing or empty"_qs));

    // Mended on disk, the marks go.
    b.write(u"a.xml"_qs, padFile("A", "<Program_Version>1.0</Program_Version>"));
    // A reload clears the version's mark, while the next-step bar stays.
    b.bar->reloadPad();
    QVERIFY(!version->isRuleBroken());
    QCOMPARE(markPixels(version), 0);
    QVERIFY(pixelsOnRow(version, barRow, Qt::black) >= version->width() / 2);
}

QTEST_MAIN(TestFrmLocalPADs)
#include "tst_frmlocalpads.moc"
