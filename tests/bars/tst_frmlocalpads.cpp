// SPDX-License-Identifier: MIT
#include "bars/dropdownlist.h"
#include "bars/frmlocalpads.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "platform/x11/windowhints.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString FolderReport =
    QStringLiteral("Failed to find sub folder named LOCAL PADS. Unable to load a local PAD.");

QByteArray padFile(const QByteArray &name, const QByteArray &extra = QByteArray())
{
    return "<?xml version=\"1.0\"?>\r\n<XML_DIZ_INFO>\r\n<Program_Info>\r\n<Program_Name>" + name +
           "</Program_Name>\r\n<Program_Release_Month>04</Program_Release_Month>\r\n"
           "<Program_Release_Day>09</Program_Release_Day>\r\n"
           "<Program_Release_Year>2024</Program_Release_Year>\r\n" +
           extra + "</Program_Info>\r\n</XML_DIZ_INFO>\r\n";
}

// A PAD bar over a temporary program folder and a recording desktop.
struct Bar
{
    QTemporaryDir dir;
    FakeDesktop desktop{dir.path()};
    FakeClipboard clipboard;
    PadFields pad;
    LocalPads localPads{desktop};
    std::unique_ptr<FrmLocalPADs> bar;

    Bar() { bar = std::make_unique<FrmLocalPADs>(clipboard, pad, localPads); }

    QString padsFolder() const { return dir.path() + QStringLiteral("/Local PADs"); }

    void write(const QString &name, const QByteArray &content) const
    {
        QDir().mkpath(padsFolder());
        QFile file(padsFolder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QStringList entries() const
    {
        QStringList names;
        for (int i = 0; i < bar->cmbLocalPADs()->count(); ++i)
            names << bar->cmbLocalPADs()->itemText(i);
        return names;
    }

    // Opens the drop-down list as the user does (which refills it) and closes it again.
    void dropDown() const
    {
        bar->cmbLocalPADs()->showPopup();
        bar->cmbLocalPADs()->hidePopup();
    }

    // Drops the list down and picks the entry name with the mouse. meanwhile runs while
    // the list is open, after it was filled.
    void choose(const QString &name, const std::function<void()> &meanwhile = {}) const
    {
        DropDownList *list = bar->cmbLocalPADs();
        list->showPopup();
        if (meanwhile)
            meanwhile();
        const int index = list->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        QAbstractItemView *view = list->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!view->window()->isVisible());
    }
};

} // namespace

class TestFrmLocalPADs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { BarWindow::installBarFont(); }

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
    void listAndNameLabelMouse();
    void toolTips();
};

void TestFrmLocalPADs::controlPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels"); // within the parent, border included for the bar

    // Twips / 15 plus the 1 px border.
    QTest::newRow("list") << "cmbLocalPADs" << QRect(1, -2, 136, 21);
    QTest::newRow("mask") << "picMask" << QRect(1, -1, 117, 19);
    QTest::newRow("name label in mask") << "lblLocalPADs" << QRect(3, 2, 113, 15);
    QTest::newRow("first grab") << "lblGrab0" << QRect(138, 1, 27, 15);
    QTest::newRow("Date") << "lblGrab5" << QRect(138 + 5 * 27, 1, 27, 15);
    QTest::newRow("last grab") << "lblGrab22" << QRect(138 + 22 * 27, 1, 27, 15);
    QTest::newRow("left line") << "lineLeft" << QRect(138, 1, 2, 15);
    QTest::newRow("right line") << "lineRight" << QRect(759, 1, 2, 15);
}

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
    Bar b;
    QLabel *label = b.bar->lblGrab(index);
    QCOMPARE(label->objectName(), QStringLiteral("lblGrab%1").arg(index));
    QCOMPARE(label->property("index").toInt(), index);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    QCOMPARE(label->frameShape(), QFrame::Box);
    QCOMPARE(label->lineWidth(), 1);
    QVERIFY(!label->isEnabled());

    // What shows, greyed or not, is the group's colour.
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    const QImage image = label->grab().toImage();
    QCOMPARE(QColor(image.pixel(2, image.height() - 3)), colour);
}

void TestFrmLocalPADs::captionsFit()
{
    Bar b;
    for (int i = 0; i < GrabCount; ++i) {
        QLabel *label = b.bar->lblGrab(i);
        const QFontMetrics metrics(label->font());
        // The left line covers the first button's left edge by a pixel.
        const int room = label->contentsRect().width() - (i == 0 ? 1 : 0);
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= room, qPrintable(label->text()));
        QVERIFY2(metrics.height() <= label->contentsRect().height(), qPrintable(label->text()));
    }
}

void TestFrmLocalPADs::contextMenuItems()
{
    Bar b;
    QMenu *menu = b.bar->findChild<QMenu *>(QStringLiteral("mnuContextMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("ContextMenu"));
    QStringList items;
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-")
                                        : action->objectName() + QLatin1Char('=') + action->text());
    const QStringList expected = {
        QStringLiteral("mnuClipboardState=Hide Clipboard Text"),
        QStringLiteral("mnuDefaultStartupPosition=Default Startup Position"),
        QStringLiteral("mnuDocked=Dock Bars"),
        QStringLiteral("-"),
        QStringLiteral("mnuOpenLocalPADs=Open Local PADs Folder"),
        QStringLiteral("-"),
        QStringLiteral("mnuHelp=Help"),
        QStringLiteral("mnuAbout=About"),
        QStringLiteral("-"),
        QStringLiteral("mnuVisitWebsite=Visit Website"),
        QStringLiteral("mnuEmailAuthor=Email Author"),
        QStringLiteral("-"),
        QStringLiteral("mnuExit=Exit Quillet"),
    };
    QCOMPARE(items, expected);
}

void TestFrmLocalPADs::topmostBarWindow()
{
    Bar b;
    const Qt::WindowFlags bar =
        Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint;
    QCOMPARE(b.bar->windowFlags() & bar, bar);
    QVERIFY(b.bar->windowHandle());
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));

    // Switched in place: the bar stays shown where it stands.
    b.bar->moveTwips(-11745, 3000);
    QVERIFY(SetTopMost(b.bar.get(), false) != 0);
    QVERIFY(!b.bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!b.bar->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(b.bar->isVisible());
    QVERIFY(SetTopMost(b.bar.get(), true) != 0);
    QVERIFY(b.bar->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(b.bar->isVisible());
    QCOMPARE(b.bar->pos(), QPoint(-783, 200));
    QCOMPARE(SetTopMost(nullptr, true), 0);
}

void TestFrmLocalPADs::missingFolderIsMadeSilently()
{
    Bar b;
    QVERIFY(!QFileInfo::exists(b.padsFolder()));
    b.dropDown();
    QVERIFY(QFileInfo(b.padsFolder()).isDir());
    QVERIFY(b.entries().isEmpty());
    QVERIFY(b.desktop.messages.isEmpty());
}

void TestFrmLocalPADs::plainFileNamedLocalPadsIsReportedAndListKept()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("A"));
    b.bar->LoadLocalPadList();
    QCOMPARE(b.entries(), QStringList{QStringLiteral("a.xml")});

    QVERIFY(QDir(b.padsFolder()).removeRecursively());
    QFile plain(b.padsFolder());
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    for (int round = 1; round <= 2; ++round) {
        b.dropDown();
        QCOMPARE(b.desktop.messages.size(), round);
        const FakeDesktop::Message &m = b.desktop.messages.last();
        QCOMPARE(m.text, FolderReport);
        QCOMPARE(m.title, QStringLiteral("Folder path error"));
        QCOMPARE(m.style, MessageStyle::Critical);
        QCOMPARE(b.entries(), QStringList{QStringLiteral("a.xml")});
    }
    QVERIFY(QFileInfo(b.padsFolder()).isFile());
}

void TestFrmLocalPADs::refillSortsAndDropsChoice()
{
    Bar b;
    b.write(QStringLiteral("beta.xml"), padFile("Beta"));
    b.write(QStringLiteral("Charlie.xml"), padFile("Charlie"));
    b.write(QStringLiteral("Alpha.xml"), padFile("Alpha"));
    b.write(QStringLiteral(".hidden.xml"), padFile("Hidden"));
    b.write(QStringLiteral("notes.txt"), "text");
    b.bar->LoadLocalPadList();
    QCOMPARE(b.entries(), (QStringList{QStringLiteral("Alpha.xml"), QStringLiteral("beta.xml"),
                                       QStringLiteral("Charlie.xml")}));

    b.choose(QStringLiteral("beta.xml"));
    QCOMPARE(b.bar->lblLocalPADs()->text(), QStringLiteral("beta.xml"));
    const QByteArray loaded = b.pad.PadText();
    QVERIFY(loaded.contains("Beta"));

    // A file added since shows on the next drop-down; the choice is dropped, the name and
    // the text stay.
    b.write(QStringLiteral("Delta.xml"), padFile("Delta"));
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
    b.desktop.failReading(b.padsFolder() + QStringLiteral("/unreadable.xml"),
                          ReadFailure::PermissionDenied);
    b.bar->LoadLocalPadList();

    auto enabledCount = [&b] {
        int n = 0;
        for (int i = 0; i < GrabCount; ++i)
            n += b.bar->lblGrab(i)->isEnabled() ? 1 : 0;
        return n;
    };
    b.choose(QStringLiteral("unreadable.xml"));
    QCOMPARE(enabledCount(), 0);

    // An empty file loads as the empty text.
    b.choose(QStringLiteral("empty.xml"));
    QCOMPARE(enabledCount(), GrabCount);
    QVERIFY(b.pad.PadText().isEmpty());

    b.choose(QStringLiteral("good.xml"));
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
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), name);
}

// What happens to a listed file between the list's filling and the user's choice.
enum class Mishap {
    None,
    Deleted,
    Unreadable, // injected: the superuser, who runs the tests in CI, reads any file
    FolderInItsPlace,
    FifoInItsPlace,
    TooLarge,        // a sparse file one byte over the limit
    UndecodableName, // not a mishap: a name that is not UTF-8 must load all the same
};

// The bar after a failed load names the file whose fields the buttons copy: the one
// loaded before, or none.
void TestFrmLocalPADs::failedLoadChangesNothing_data()
{
    QTest::addColumn<Mishap>("mishap");
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QString>("report"); // empty: the file loads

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
    const QString target = b.padsFolder() + QStringLiteral("/b.xml");
    QString shown = QStringLiteral("b.xml");
    QByteArray native = QFile::encodeName(target);
    if (mishap == Mishap::UndecodableName) {
        shown = QStringLiteral("caf\u00e9.xml");
        native = QFile::encodeName(b.padsFolder()) + "/caf\xe9.xml";
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        const QByteArray text = padFile("Caf\xe9");
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    } else {
        b.write(QStringLiteral("b.xml"), padFile("Bravo"));
    }
    b.bar->LoadLocalPadList();
    if (loadedBefore)
        b.choose(QStringLiteral("a.xml"));
    const QByteArray textBefore = b.pad.PadText();
    const QString nameBefore = b.bar->lblLocalPADs()->text();
    QCOMPARE(nameBefore, loadedBefore ? QStringLiteral("a.xml") : QString());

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
            QVERIFY(QFile::resize(target, LocalPads::MaxPadFileSize + 1));
            break;
        }
    });

    const bool loads = report.isEmpty();
    QCOMPARE(b.bar->lblLocalPADs()->text(), loads ? shown : nameBefore);
    if (loads)
        QVERIFY(b.pad.PadText().contains(mishap == Mishap::None ? "Bravo" : "Caf\xe9"));
    else
        QCOMPARE(b.pad.PadText(), textBefore);
    for (int i = 0; i < GrabCount; ++i)
        QCOMPARE(b.bar->lblGrab(i)->isEnabled(), loads || loadedBefore);
    if (loads) {
        QVERIFY(b.desktop.messages.isEmpty());
    } else {
        QCOMPARE(b.desktop.messages.size(), 1);
        QCOMPARE(b.desktop.messages[0].text, report);
        QCOMPARE(b.desktop.messages[0].title, QStringLiteral("PAD file error"));
        QCOMPARE(b.desktop.messages[0].style, MessageStyle::Critical);
    }
    if (mishap == Mishap::UndecodableName)
        QCOMPARE(::unlink(native.constData()), 0); // QTemporaryDir cannot spell it
}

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
    const QPointF at(list->width() - 3, list->height() / 2);
    QWheelEvent wheel(at, list->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    QVERIFY(b.pad.PadText().contains("First"));
    QCOMPARE(list->currentText(), QStringLiteral("a.xml"));
}

void TestFrmLocalPADs::clickCopiesField()
{
    Bar b;
    b.write(QStringLiteral("a.xml"), padFile("Quill &amp; Ink"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));

    QTest::mouseClick(b.bar->lblGrab(3), Qt::LeftButton); // Title
    QCOMPARE(b.clipboard.content, std::optional<QString>(QStringLiteral("Quill &amp; Ink")));
    QCOMPARE(b.clipboard.log,
             (QStringList{QStringLiteral("clear"), QStringLiteral("set:Quill &amp; Ink")}));

    QTest::mouseClick(b.bar->lblGrab(5), Qt::LeftButton); // Date
    QCOMPARE(b.clipboard.content, std::optional<QString>(QStringLiteral("04/09/2024")));

    // Only the left button clicks, and only when released over the button it pressed.
    b.clipboard.log.clear();
    QTest::mouseClick(b.bar->lblGrab(3), Qt::RightButton);
    QTest::mousePress(b.bar->lblGrab(3), Qt::LeftButton);
    QTest::mouseRelease(b.bar->lblGrab(3), Qt::LeftButton, {}, QPoint(-5, 5));
    QVERIFY(b.clipboard.log.isEmpty());
}

void TestFrmLocalPADs::pressShowsStarCursorOnly_data()
{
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
    b.bar->moveTwips(1500, 3000);
    b.bar->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.bar.get()));
    b.choose(QStringLiteral("a.xml"));

    QSignalSpy down(b.bar.get(), &BarWindow::barMouseDown);
    QSignalSpy moved(b.bar.get(), &BarWindow::barMouseMove);
    const TwipsRect before = b.bar->twipsRect();
    QLabel *label = b.bar->lblGrab(8);
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));

    QTest::mousePress(label, button, {}, QPoint(10, 7));
    QCOMPARE(label->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(label->cursor().pixmap().size(), QSize(32, 32));
    QTest::mouseMove(label, QPoint(20, 12));
    QTest::mouseRelease(label, button, {}, QPoint(20, 12));
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);

    QCOMPARE(down.size(), 0);
    QCOMPARE(moved.size(), 0);
    QCOMPARE(b.bar->twipsRect(), before);
}

void TestFrmLocalPADs::greyedButtonCopiesNothing()
{
    Bar b;
    QSignalSpy down(b.bar.get(), &BarWindow::barMouseDown);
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
    b.clipboard.log.clear();

    // Through the window, as the window system delivers it: press, release, press,
    // release, the second press turned into a double-click.
    QLabel *label = b.bar->lblGrab(3);
    QTest::mouseDClick(b.bar->windowHandle(), Qt::LeftButton, {},
                       label->mapTo(b.bar.get(), QPoint(10, 7)));
    QCOMPARE(b.clipboard.log, (QStringList{QStringLiteral("clear"), QStringLiteral("set:A")}));
    QVERIFY(!label->testAttribute(Qt::WA_SetCursor));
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
    QCOMPARE(down[0][0].toInt(), 2);
    QCOMPARE(down[0][1].toDouble(), 60.0);
    QCOMPARE(down[0][2].toDouble(), 90.0);
    QTest::mouseRelease(b.bar->lblLocalPADs(), Qt::RightButton, {}, QPoint(4, 6));
}

void TestFrmLocalPADs::toolTips()
{
    Bar b;
    QCOMPARE(b.bar->lblGrab(8)->toolTip(), QStringLiteral("Char_Desc_250"));
    QCOMPARE(b.bar->lblGrab(5)->toolTip(), QStringLiteral("Program_Release_Month/Day/Year"));
    QCOMPARE(b.bar->lblGrab(0)->toolTip(), QStringLiteral("Company_Name"));

    b.write(QStringLiteral("a.xml"),
            padFile("Quillet", "<Char_Desc_45>Copies one field.</Char_Desc_45>\r\n"
                               "<Char_Desc_80>Pen \xF0\x9F\x96\x8B</Char_Desc_80>\r\n"
                               "<Program_Version>1</Program_Version>\r\n"));
    b.bar->LoadLocalPadList();
    b.choose(QStringLiteral("a.xml"));
    QCOMPARE(b.bar->lblGrab(3)->toolTip(), QStringLiteral("Program_Name: 7 characters"));
    QCOMPARE(b.bar->lblGrab(6)->toolTip(), QStringLiteral("Char_Desc_45: 17 characters"));
    QCOMPARE(b.bar->lblGrab(4)->toolTip(), QStringLiteral("Program_Version: 1 character"));
    // A character beyond the first 65,536 counts once, though it takes two UTF-16 units.
    QCOMPARE(b.bar->lblGrab(7)->toolTip(), QStringLiteral("Char_Desc_80: 5 characters"));
    QCOMPARE(b.bar->lblGrab(5)->toolTip(),
             QStringLiteral("Program_Release_Month/Day/Year: 10 characters"));
    QCOMPARE(b.bar->lblGrab(8)->toolTip(), QStringLiteral("Char_Desc_250: 0 characters"));
}

QTEST_MAIN(TestFrmLocalPADs)
#include "tst_frmlocalpads.moc"
