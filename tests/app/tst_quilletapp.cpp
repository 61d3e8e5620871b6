// SPDX-License-Identifier: MIT
#include "bars/dropdownlist.h"
#include "bars/fillmenu.h"
#include "bars/frmclipboardtext.h"
#include "bars/frmlocalpads.h"
#include "bars/grabbutton.h"
#include "app/quilletapp.h"
#include "rules/commands.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"
#include "support/fakefilewatcher.h"
#include "support/fakekeyboard.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// The application with the menu and the end of the event loop replaced, so that nothing
// blocks a test or ends it.
class TestApp : public QuilletApp
{
public:
    using QuilletApp::QuilletApp;

    // One record per context-menu request: the point it was asked for, and whether the docking
    // command was enabled at that moment, read before any menu could run.
    struct MenuOpening
    {
        QPoint at;
        bool dockedEnabled;
    };
    // Appended in call order, so its size is the number of context-menu requests a test caused.
    QList<MenuOpening> menus;
    // Counts calls to endProgram; tests compare it with the number of closing requests, because
    // each request is expected to get here, not only the first.
    int ends = 0;

protected:
    // Records the request instead of running the menu, so no modal loop stops the test; the docked
    // item is read here because by this call the program has already prepared the menu.
    void execContextMenu(QMenu *menu, const QPoint &at) override
    {
        menus.append({at, padWindow()->mnuDocked()->isEnabled()});
        Q_UNUSED(menu);
    }
    // Counting instead of ending the event loop lets the test go on and inspect the bars and the
    // settings file after closing.
    void endProgram() override { ++ends; }
};

// A desktop that notes what the program had done when a message box came, and can do
// something while the box is open.
class WatchingDesktop : public FakeDesktop
{
public:
    using FakeDesktop::FakeDesktop;
    // Sorted "objectName shown" or "objectName hidden" entries, one per top-level BarWindow, taken
    // at the last message box; it stays empty when no bar existed yet.
    QStringList stateAtMessage;
    // Optional action run inside messageBox, standing in for events that arrive while a real box
    // holds its own event loop.
    std::function<void()> whileOpen;

    // The base call comes first, so the message is recorded even if whileOpen closes the program;
    // the snapshot comes after whileOpen, so it shows the bars as they are when the box returns.
    void messageBox(const QString &text, MessageStyle style, const QString &title) override
    {
        FakeDesktop::messageBox(text, style, title);
        if (whileOpen)
            whileOpen();
        QStringList state;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<BarWindow *>(w))
                state << w->objectName() + (w->isVisible() ? QStringLiteral(" shown")
                                                           : QStringLiteral(" hidden"));
        }
        // Sorting makes the result independent of the order of topLevelWidgets, so tests can
        // compare with a fixed list.
        state.sort();
        stateAtMessage = state;
    }
};

// Everything one program run needs, in one object. Members are built in declaration order, so dir
// exists before desktop takes its path. They are destroyed in reverse order, so app goes before
// the fakes it was given.
struct Program
{
    QTemporaryDir dir;
    // Declared after dir because its initializer uses dir's path.
    WatchingDesktop desktop{dir.path()};
    FakeClipboard clipboard;
    FakeFileWatcher watcher;
    // Not owned; a test that sets it must do so before start(), since start() passes it to the
    // application.
    Keyboard *keyboard = nullptr; // none unless a test gives one
    // Stays empty when start() stops at the instance check; tests use this to show that no
    // application was made.
    std::unique_ptr<TestApp> app;

    Program()
    {
        // The desktop's screen is the test platform's screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Taken from the real primary screen, so the default-place arithmetic in the tests matches
        // where windows can actually go.
        desktop.screenTwips =
            QSizeF(Twips::fromPixels(screen.width()), Twips::fromPixels(screen.height()));
    }

    // The settings file the tests write before start() and read back afterwards, byte for byte.
    QString ini() const { return dir.path() + QStringLiteral("/Quillet.ini"); }
    QString padsFolder() const { return dir.path() + QStringLiteral("/Local PADs"); }
    FrmLocalPADs *pad() const { return app->padWindow(); }
    FrmClipboardText *clip() const { return app->clipboardWindow(); }

    // A failing QVERIFY here only returns from this helper; the QFile closes and flushes when it
    // goes out of scope.
    void writeIni(const QByteArray &text) const
    {
        QFile file(ini());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // A missing file gives an empty array, so comparing with SixRows shows both "not deleted" and
    // "not rewritten".
    QByteArray readIni() const
    {
        QFile file(ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The start-up as the program runs it: the previous-instance check, then the bars are
    // made, filled and shown. False when the program is not to run, or its bar never shows.
    bool start()
    {
        // Checked before the application exists, so a second instance never builds a bar or
        // touches a folder.
        if (!isFirstInstance(desktop))
            return false;
        app = std::make_unique<TestApp>(desktop, clipboard, watcher, nullptr, nullptr, keyboard);
        app->start();
        // True here when a closing request arrived during start-up, for example while the folder
        // report was open.
        if (app->isClosing())
            return false;
        // Waits until the PAD bar is really on screen; it fails if the bar is never shown.
        return QTest::qWaitForWindowExposed(pad());
    }
};

// The stored settings most tests start from: PAD bar at 1500,4500 twips, clipboard bar at
// 3000,600, clipboard bar hidden and bars separate. With 15 twips to a pixel the PAD bar lands at
// pixel (100,300). The CRLF endings are exact because tests compare the file's bytes.
const QByteArray SixRows = "[Position Left]\r\nLocalPadsForm=1500\r\nClipboardTextForm=3000\r\n"
                           "[Position Top]\r\nLocalPadsForm=4500\r\nClipboardTextForm=600\r\n"
                           "[Form Status]\r\nClipboardTextFormVisible=False\r\n"
                           "[Docking Status]\r\nDockForms=False\r\n";

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name.
class TestQuilletApp : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceEndsAtOnce();
    void startUpOrder();
    void defaultPlacesWithoutSettings();
    void storedPlacesApplied();
    void usersFoldersUsed();
    void closingPaths_data();
    void closingPaths();
    void closingWritesOnce();
    void sigtermWritesSettings();
    void closingDuringFolderReport_data();
    void closingDuringFolderReport();
    void savedOnceStateSettles_data();
    void savedOnceStateSettles();
    void nothingChangedNothingSaved();
    void lostXServerSavesWhatChanged();
    void contextMenuOpensOnSurfaceAndName_data();
    void contextMenuOpensOnSurfaceAndName();
    void menuSetsDockAvailabilityFirst();
    void menuCommandsReachTheirRules();
    void dragMovesByMouseTravel();
    void starCursorFromClipboardBarIcon();
    void loadedFileIsWatchedAndReadAnew();
    void lastFileReopened_data();
    void lastFileReopened();
    void clickPastesThroughTheMenuOption();
    void descriptionLanguageKeptInSettings();
};

void TestQuilletApp::secondInstanceEndsAtOnce()
{
    Program p;
    p.desktop.otherInstance = true;
    p.writeIni(SixRows);
    // start() is false because the instance check fails before anything is built.
    QVERIFY(!p.start());

    QCOMPARE(p.desktop.messages.size(), 1);
    QCOMPARE(p.desktop.messages[0].text,
             QStringLiteral("Cannot have two instances of Quillet by KQ running simultaneously."));
    QCOMPARE(p.desktop.messages[0].style, MessageStyle::Plain);
    QCOMPARE(p.desktop.messages[0].title, QStringLiteral("Quillet by KQ"));
    // An empty snapshot proves the message came before any BarWindow existed.
    QVERIFY(p.desktop.stateAtMessage.isEmpty()); // no bar made
    QVERIFY(!p.app);
    // The PAD folder is not created either.
    QVERIFY(!QFileInfo::exists(p.padsFolder()));

    // Nothing is written on the way out either.
    p.app.reset();
    // The settings file is byte-identical after the program object is gone.
    QCOMPARE(p.readIni(), SixRows);
}

void TestQuilletApp::startUpOrder()
{
    // The folder report of the PAD list comes after both bars are made and before the
    // settings show anything.
    Program p;
    // A plain file where the PAD folder should be, so the folder cannot be used and the start-up
    // shows its folder report.
    QFile plain(p.padsFolder());
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    p.writeIni(SixRows);
    QVERIFY(p.start());
    QCOMPARE(p.desktop.messages.size(), 1);
    // Both bars exist but are still hidden when the box is shown.
    QCOMPARE(p.desktop.stateAtMessage, (QStringList{QStringLiteral("frmClipboardText hidden"),
                                                    QStringLiteral("frmLocalPADs hidden")}));
    QVERIFY(p.pad()->isVisible());
    QVERIFY(!p.clip()->isVisible()); // as stored
}

void TestQuilletApp::defaultPlacesWithoutSettings()
{
    Program p;
    QVERIFY(p.start());
    const QSizeF screen = p.desktop.screenTwips;
    // Worked example: on a screen 28800 twips wide (1920 px), the PAD bar's left is (28800 -
    // 12000) / 2 = 8400.
    QCOMPARE(p.pad()->twipsRect(),
             (TwipsRect{(screen.width() - 12000) / 2, screen.height() - 510, 12000, 255}));
    // Half the clipboard text bar's height is 8.5 px; a window stands on whole pixels.
    QCOMPARE(p.clip()->twipsRect(),
             (TwipsRect{(screen.width() - 8400) / 2, Twips::fromPixels(Twips::toPixels(127.5)),
                        8400, 255}));
    QVERIFY(p.pad()->isVisible());
    QVERIFY(p.clip()->isVisible());
    QCOMPARE(p.pad()->mnuClipboardState()->text(), QStringLiteral("Hide Clipboard Text"));
    QCOMPARE(p.pad()->mnuDocked()->text(), QStringLiteral("Dock Bars"));
    QVERIFY(QFileInfo(p.padsFolder()).isDir());
    QVERIFY(p.desktop.messages.isEmpty());
    // Settings are only read at start-up; with nothing changed, no file is created.
    QVERIFY(!QFileInfo::exists(p.ini())); // read, not written
}

void TestQuilletApp::storedPlacesApplied()
{
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    // The stored twips are applied exactly, with no snapping to pixels.
    QCOMPARE(p.pad()->twipsRect().left, 1500.0);
    QCOMPARE(p.pad()->twipsRect().top, 4500.0);
    QCOMPARE(p.clip()->twipsRect().left, 3000.0);
    QCOMPARE(p.clip()->twipsRect().top, 600.0);
    // The menu offers Show because the stored ClipboardTextFormVisible is False.
    QCOMPARE(p.pad()->mnuClipboardState()->text(), QStringLiteral("Show Clipboard Text"));
    // The window is where the bar says it is.
    QCOMPARE(p.pad()->pos(), QPoint(100, 300));
}

// Not portable: Quillet.ini is read from and written to the user's settings folder, the PAD
// list comes from the user's data folder, and nothing is written beside the program.
void TestQuilletApp::usersFoldersUsed()
{
    Program p;
    const QString program = p.dir.filePath(QStringLiteral("program"));
    FileLocations locations;
    locations.programFolder = program;
    locations.settingsFolder = p.dir.filePath(QStringLiteral("config/Quillet"));
    locations.dataFolder = p.dir.filePath(QStringLiteral("data/Quillet"));
    QVERIFY(QDir().mkpath(program) && QDir().mkpath(locations.settingsFolder) &&
            QDir().mkpath(locations.dataFolder + QStringLiteral("/Local PADs")));
    // The program's own folder; the test later checks that it stays empty.
    p.desktop.folder = program;
    p.desktop.locations = locations;
    QFile pad(locations.padsFolder() + QStringLiteral("/Mine.xml"));
    QVERIFY(pad.open(QIODevice::WriteOnly));
    pad.close();
    QFile ini(locations.settingsFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(SixRows);
    ini.close();

    QVERIFY(p.start());
    // The path comes from the desktop's locations, not from the temporary folder's ini.
    QCOMPARE(p.app->settingsPath(), locations.settingsFile());
    QCOMPARE(p.pad()->twipsRect().left, 1500.0);
    QCOMPARE(p.pad()->findChild<QComboBox *>(QStringLiteral("cmbLocalPADs"))->itemText(0),
             QStringLiteral("Mine.xml"));
    // Takes twips; moving the bar gives the exit something new to write.
    p.app->movePadBar(2250, 3000);
    p.pad()->mnuExit()->trigger();
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The same QFile object is reopened for reading after the program wrote through its path.
    QVERIFY(ini.readAll().contains("[Position Left]\r\nLocalPadsForm=2250\r\n"));
    QVERIFY(QDir(program).isEmpty());
    QVERIFY(!QFileInfo::exists(p.ini()));
}

void TestQuilletApp::closingPaths_data()
{
    // Three ways to close; each must hide both bars, end once and write the moved position.
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit") << "exit";
    QTest::newRow("window closed") << "close";
    QTest::newRow("application quits") << "quit";
}

void TestQuilletApp::closingPaths()
{
    QFETCH(QString, how);
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    p.app->movePadBar(2250, 3000);

    // For "quit", emitting aboutToQuit directly stands in for the application quitting, without a
    // real quit.
    if (how == QLatin1String("exit"))
        p.pad()->mnuExit()->trigger();
    else if (how == QLatin1String("close"))
        p.pad()->close();
    else
        QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));

    QVERIFY(p.app->isClosing());
    QCOMPARE(p.app->ends, 1);
    QVERIFY(!p.pad()->isVisible());
    QVERIFY(!p.clip()->isVisible());
    const QByteArray ini = p.readIni();
    // The file is printed on failure to show what was written instead.
    QVERIFY2(ini.contains("[Position Left]\r\nLocalPadsForm=2250\r\n"), ini.constData());
    QVERIFY2(ini.contains("[Position Top]\r\nLocalPadsForm=3000\r\n"), ini.constData());
}

// The first request writes the file; removing it shows that the later requests write nothing.
void TestQuilletApp::closingWritesOnce()
{
    Program p;
    QVERIFY(p.start());
    p.pad()->mnuExit()->trigger();
    QVERIFY(QFile::remove(p.ini()));
    p.pad()->close();
    p.app->closeProgram();
    QVERIFY(!QFileInfo::exists(p.ini()));
    // Each request still asks the event loop to end: none is lost behind the first.
    QCOMPARE(p.app->ends, 3);
}

void TestQuilletApp::sigtermWritesSettings()
{
    Program p;
    QVERIFY(p.start());
    QVERIFY(!QFileInfo::exists(p.ini()));
    ::raise(SIGTERM); // handled: the process goes on until the event loop runs
    // QTRY_VERIFY spins the event loop, which is where the handled signal reaches the program.
    QTRY_VERIFY(p.app->isClosing());
    QCOMPARE(p.app->ends, 1);
    // Closing writes the full settings even though nothing changed since start-up.
    QVERIFY(p.readIni().contains("[Docking Status]"));
}

void TestQuilletApp::closingDuringFolderReport_data()
{
    // Two closing requests that can arrive while the folder report box is open.
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGTERM") << "signal";
    QTest::newRow("application quits") << "quit";
}

// Asked to close while the start-up's folder report is open: the program ends without
// reading or writing the settings and shows no bar; a later request ends it as well.
void TestQuilletApp::closingDuringFolderReport()
{
    QFETCH(QString, how);
    Program p;
    QFile plain(p.padsFolder());
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    p.writeIni(SixRows);
    // Captures p by reference and how by value; it runs inside messageBox, in the middle of
    // start().
    p.desktop.whileOpen = [&p, how] {
        if (how == QLatin1String("signal")) {
            ::raise(SIGTERM); // reaches the program through the box's event loop
            // A failing QTRY_VERIFY here returns only from the lambda.
            QTRY_VERIFY(p.app->isClosing());
        } else {
            QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        }
    };
    // False because the application reports closing once start-up returns.
    QVERIFY(!p.start());

    QCOMPARE(p.desktop.messages.size(), 1);
    QCOMPARE(p.desktop.messages[0].title, QStringLiteral("Folder path error"));
    QVERIFY(p.app->isClosing());
    QCOMPARE(p.app->ends, 1);
    QVERIFY(!p.pad()->isVisible());
    QVERIFY(!p.clip()->isVisible());
    // Neither read nor written: the stored rows remain as they were.
    QCOMPARE(p.readIni(), SixRows);

    // A later Exit still reaches endProgram, raising ends to 2, and still writes nothing.
    p.pad()->mnuExit()->trigger();
    QCOMPARE(p.app->ends, 2);
    QCOMPARE(p.readIni(), SixRows);
}

void TestQuilletApp::savedOnceStateSettles_data()
{
    QTest::addColumn<QString>("change");
    // The bytes the saved file must contain for each change.
    QTest::addColumn<QByteArray>("saved");

    // Ten 4 px moves are 40 px, or 600 twips: the PAD bar goes from 1500 to 900 and the clipboard
    // bar from 3000 to 2400.
    QTest::newRow("drag of the PAD bar") << "drag" << QByteArray("LocalPadsForm=900\r\n");
    QTest::newRow("drag of the clipboard text bar")
        << "clipdrag" << QByteArray("ClipboardTextForm=2400\r\n[Position Top]");
    QTest::newRow("show the clipboard text bar")
        << "show" << QByteArray("ClipboardTextFormVisible=True\r\n");
    QTest::newRow("dock") << "dock" << QByteArray("DockForms=True\r\n");
    // Default places show the clipboard bar again, which changes the stored visibility.
    QTest::newRow("default places") << "default" << QByteArray("ClipboardTextFormVisible=True\r\n");
}

// A change is written once it has settled, not while a drag runs, and without the program
// closing.
void TestQuilletApp::savedOnceStateSettles()
{
    QFETCH(QString, change);
    QFETCH(QByteArray, saved);
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    QVERIFY(!p.app->isSavePending());

    FrmLocalPADs *bar = p.pad();
    if (change == QLatin1String("drag") || change == QLatin1String("clipdrag")) {
        BarWindow *window = change == QLatin1String("drag") ? static_cast<BarWindow *>(bar)
                                                            : static_cast<BarWindow *>(p.clip());
        // The clipboard bar starts hidden in SixRows, so it is shown first.
        if (window == p.clip())
            bar->mnuClipboardState()->trigger(); // shown, so that it takes the mouse
        // Ten moves of 4 px to the left; the bar follows the mouse, so each move is taken
        // from where the bar stands by then.
        const QPoint at(window->width() - 20, 8);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(window, at - QPoint(4, 0));
        QVERIFY(!p.app->isSavePending()); // never during a drag
        // Released at the last move's point, so the release adds no further travel.
        QTest::mouseRelease(window, Qt::LeftButton, {}, at - QPoint(4, 0));
    } else if (change == QLatin1String("show")) {
        bar->mnuClipboardState()->trigger();
    } else if (change == QLatin1String("dock")) {
        bar->mnuDocked()->trigger();
    } else {
        bar->mnuDefaultStartupPosition()->trigger();
    }
    // The save is pending as soon as the change ends, while the file is still untouched.
    QVERIFY(p.app->isSavePending());
    QCOMPARE(p.readIni(), SixRows); // not yet: the state may still change
    // Polls for up to ten seconds until the delayed save has rewritten the file.
    QTRY_VERIFY_WITH_TIMEOUT(p.readIni() != SixRows, 10000);
    QVERIFY2(p.readIni().contains(saved), p.readIni().constData());
    // The save's end reaches the program through its event loop, after the file is there.
    QTRY_VERIFY(!p.app->isSavePending());
    // Saving never closes the program.
    QVERIFY(!p.app->isClosing());
}

void TestQuilletApp::nothingChangedNothingSaved()
{
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    // A click without a move, a double-click that tucks and one that untucks.
    QTest::mouseClick(p.pad(), Qt::LeftButton, {}, QPoint(780, 8));
    QVERIFY(!p.app->isSavePending());
    // A double-click at the same spot tucks the bar.
    QTest::mouseDClick(p.pad(), Qt::LeftButton, {}, QPoint(780, 8));
    QVERIFY(p.app->placement().state.LocalPadsTucked);
    QVERIFY(!p.app->isSavePending()); // the stored row is the home place, as before
    // A point 8 px inside the tucked bar's right edge; a double-click there untucks it.
    const QPoint square(p.pad()->width() - 8, 8);
    QTest::mouseDClick(p.pad(), Qt::LeftButton, {}, square);
    QVERIFY(!p.app->placement().state.LocalPadsTucked);
    QVERIFY(!p.app->isSavePending());
    // Tucking and untucking left the file byte-identical.
    QCOMPARE(p.readIni(), SixRows);
}

// Qt ends the process at once when the X server goes; its warning is the last moment to
// write what changed since the last save.
void TestQuilletApp::lostXServerSavesWhatChanged()
{
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    // Docking makes a save pending, so there is something unsaved when the warning comes.
    p.pad()->mnuDocked()->trigger();
    QVERIFY(p.app->isSavePending());

    // Marks the warning as expected, so QtTest suppresses it and fails the test if it never
    // appears.
    QTest::ignoreMessage(QtWarningMsg,
                         "The X11 connection broke (error 1). Did the X11 server die?");
    // The same text Qt prints on a lost connection; the checks that follow do not wait, so the
    // save must happen during this call.
    qWarning("The X11 connection broke (error 1). Did the X11 server die?");
    QVERIFY2(p.readIni().contains("DockForms=True\r\n"), p.readIni().constData());
    QVERIFY(!p.app->isSavePending());
}

void TestQuilletApp::contextMenuOpensOnSurfaceAndName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("at");
    // How many context-menu requests the right-button press is expected to cause.
    QTest::addColumn<int>("menus");

    QTest::newRow("surface strip") << "frmLocalPADs" << QPoint(780, 8) << 1;
    QTest::newRow("name label") << "lblLocalPADs" << QPoint(20, 5) << 1;
    // The grab button and the list do not open the bar's menu.
    QTest::newRow("grab button") << "lblGrab3" << QPoint(10, 7) << 0;
    QTest::newRow("list") << "cmbLocalPADs" << QPoint(5, 10) << 0;
}

void TestQuilletApp::contextMenuOpensOnSurfaceAndName()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(int, menus);
    Program p;
    // One PAD file, so LoadPad(0) has something to load and the grab buttons become enabled.
    QDir().mkpath(p.padsFolder());
    QFile pad(p.padsFolder() + QStringLiteral("/a.xml"));
    QVERIFY(pad.open(QIODevice::WriteOnly));
    pad.write("<Program_Name>A</Program_Name>");
    pad.close();
    QVERIFY(p.start());
    p.pad()->LoadPad(0); // grab buttons enabled
    QVERIFY(p.pad()->lblGrab(3)->isEnabled());

    // The bar itself is matched by its objectName, because findChild searches only children.
    QWidget *widget =
        target == p.pad()->objectName() ? p.pad() : p.pad()->findChild<QWidget *>(target);
    QVERIFY(widget);
    const TwipsRect before = p.pad()->twipsRect();
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    // Moving with the right button held would move the bar if the right button dragged.
    QTest::mouseMove(widget, at + QPoint(30, 10));
    QTest::mouseRelease(widget, Qt::RightButton, {}, at + QPoint(30, 10));
    QCOMPARE(p.app->menus.size(), menus);
    QCOMPARE(p.pad()->twipsRect(), before); // the right button never drags
}

void TestQuilletApp::menuSetsDockAvailabilityFirst()
{
    Program p;
    QVERIFY(p.start());
    // Docked and tucked: separating would leave the clipboard text bar out of reach.
    p.pad()->mnuDocked()->trigger();
    QTest::mouseDClick(p.pad(), Qt::LeftButton, {}, QPoint(780, 8));
    QVERIFY(p.app->placement().state.LocalPadsTucked);
    QTest::mousePress(p.pad(), Qt::RightButton, {}, QPoint(790, 8));
    QTest::mouseRelease(p.pad(), Qt::RightButton, {}, QPoint(790, 8));
    QCOMPARE(p.app->menus.size(), 1);
    // The docking item was already disabled when the menu was asked for.
    QVERIFY(!p.app->menus[0].dockedEnabled);
}

void TestQuilletApp::menuCommandsReachTheirRules()
{
    Program p;
    QVERIFY(p.start());
    FrmLocalPADs *bar = p.pad();

    // With no settings file the clipboard bar starts visible, so this hides it.
    bar->mnuClipboardState()->trigger();
    QVERIFY(!p.clip()->isVisible());
    QCOMPARE(bar->mnuClipboardState()->text(), QStringLiteral("Show Clipboard Text"));

    bar->mnuDocked()->trigger();
    QCOMPARE(bar->mnuDocked()->text(), QStringLiteral("Separate Bars"));
    const TwipsRect padRect = p.pad()->twipsRect();
    // Docked, the clipboard bar sits directly above the PAD bar, one bar height of 255 twips
    // higher.
    QCOMPARE(p.clip()->twipsRect().top, padRect.top - 255);

    // Default places undock the bars and show the clipboard bar again.
    bar->mnuDefaultStartupPosition()->trigger();
    QVERIFY(p.clip()->isVisible());
    QCOMPARE(bar->mnuDocked()->text(), QStringLiteral("Dock Bars"));

    bar->mnuOpenLocalPADs()->trigger();
    bar->mnuHelp()->trigger();
    bar->mnuVisitWebsite()->trigger();
    bar->mnuEmailAuthor()->trigger();
    // Shell calls are recorded in the order the commands were triggered.
    QStringList calls;
    for (const FakeDesktop::ShellCall &call : p.desktop.shellCalls)
        calls << call.verb + QLatin1Char(' ') + call.target;
    // The help file is looked for in the desktop's folder, which is the temporary folder here; the
    // mail link uses a lowercase verb.
    QCOMPARE(calls, (QStringList{QStringLiteral("Open ") + p.padsFolder(),
                                 QStringLiteral("Open ") + p.dir.path() +
                                     QStringLiteral("/Quillet Help.hlp"),
                                 QStringLiteral("Open ") + Commands::WebAddress,
                                 QStringLiteral("open ") + Commands::mailLink()}));

    bar->mnuAbout()->trigger();
    QCOMPARE(p.desktop.messages.size(), 1);
    QVERIFY(p.desktop.messages[0].text.startsWith(QStringLiteral("Quillet by KQ ver 1.0.1.")));
    // The About box does not close the program.
    QVERIFY(!p.app->isClosing());
}

void TestQuilletApp::dragMovesByMouseTravel()
{
    Program p;
    QVERIFY(p.start());
    const TwipsRect before = p.pad()->twipsRect();
    QTest::mousePress(p.pad(), Qt::LeftButton, {}, QPoint(780, 8));
    // 40 px left and 25 px up, which is 600 and 375 twips at 15 twips per pixel.
    QTest::mouseMove(p.pad(), QPoint(780 - 40, 8 - 25));
    QTest::mouseRelease(p.pad(), Qt::LeftButton, {}, QPoint(780 - 40, 8 - 25));
    const TwipsRect after = p.pad()->twipsRect();
    QCOMPARE(after.left, before.left - 40 * 15);
    QCOMPARE(after.top, before.top - 25 * 15);
    // The window's pixel position is the twips position divided by 15 and rounded.
    QCOMPARE(p.pad()->pos(), QPoint(qRound(after.left / 15), qRound(after.top / 15)));

    // The name label drags the bar as well.
    QLabel *name = p.pad()->lblLocalPADs();
    // The drag continues from the bar's new place: 12 px and 7 px are 180 and 105 twips.
    QTest::mousePress(name, Qt::LeftButton, {}, QPoint(10, 5));
    QTest::mouseMove(name, QPoint(10 + 12, 5 + 7));
    QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(10 + 12, 5 + 7));
    QCOMPARE(p.pad()->twipsRect().left, after.left + 12 * 15);
    QCOMPARE(p.pad()->twipsRect().top, after.top + 7 * 15);
}

void TestQuilletApp::starCursorFromClipboardBarIcon()
{
    Program p;
    QVERIFY(p.start());
    const QImage icon = p.clip()->windowIcon().pixmap(32, 32).toImage();
    const QImage cursor = p.pad()->pressedCursor().pixmap().toImage();
    QCOMPARE(cursor.size(), QSize(32, 32));
    // Both images are converted to ARGB32, so only the pixels are compared, not the storage
    // format.
    QCOMPARE(cursor.convertToFormat(QImage::Format_ARGB32),
             icon.convertToFormat(QImage::Format_ARGB32));
}

void TestQuilletApp::loadedFileIsWatchedAndReadAnew()
{
    Program p;
    QVERIFY(QDir().mkpath(p.padsFolder()));
    // The file closes, and its contents are flushed, when the lambda returns.
    const auto write = [&p](const QString &name, const QByteArray &title) {
        QFile file(p.padsFolder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Program_Name>" + title + "</Program_Name>");
    };
    write(QStringLiteral("a.xml"), "First");
    write(QStringLiteral("b.xml"), "Other");
    QVERIFY(p.start());
    // Nothing is watched until a file is loaded.
    QVERIFY(p.watcher.watched.isEmpty()); // nothing loaded, nothing watched

    // Emitting activated stands in for the user choosing the first entry in the list.
    emit p.pad()->cmbLocalPADs()->activated(0);
    QCOMPARE(p.watcher.watchedFile(), p.padsFolder() + QStringLiteral("/a.xml"));

    write(QStringLiteral("a.xml"), "Second");
    // The fake watcher's signal makes the program read a.xml again, so grab button 3 copies the
    // new Program_Name.
    emit p.watcher.fileChanged();
    QTest::mouseClick(p.pad()->lblGrab(3), Qt::LeftButton);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("Second")));

    // Another choice is watched in its place.
    emit p.pad()->cmbLocalPADs()->activated(1);
    // watched lists every watch in order; the second choice comes after a.xml.
    QCOMPARE(p.watcher.watched, (QStringList{p.padsFolder() + QStringLiteral("/a.xml"),
                                             p.padsFolder() + QStringLiteral("/b.xml")}));
}

void TestQuilletApp::lastFileReopened_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readFails");
    // The expected label text; empty when no file should be loaded.
    QTest::addColumn<QString>("shown");

    QTest::newRow("there") << QByteArray("\"b.xml\"") << false << QStringLiteral("b.xml");
    QTest::newRow("gone") << QByteArray("gone.xml") << false << QString();
    QTest::newRow("unreadable") << QByteArray("b.xml") << true << QString();
    // A null array means the settings have no [PAD File] section at all.
    QTest::newRow("none stored") << QByteArray() << false << QString();
}

void TestQuilletApp::lastFileReopened()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, readFails);
    QFETCH(QString, shown);
    Program p;
    QVERIFY(QDir().mkpath(p.padsFolder()));
    for (const char *name : {"a.xml", "b.xml"}) {
        QFile file(p.padsFolder() + u'/' + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file's Program_Name is its own file name, so the copied text equals the label.
        file.write("<Program_Name>" + QByteArray(name) + "</Program_Name>");
    }
    // The desktop reports permission denied for b.xml, while the file itself exists.
    if (readFails)
        p.desktop.failReading(p.padsFolder() + QStringLiteral("/b.xml"),
                              ReadFailure::PermissionDenied);
    // isNull, not isEmpty, tells the "none stored" row apart from a stored value.
    p.writeIni(stored.isNull() ? SixRows : SixRows + "[PAD File]\r\nLastLoaded=" + stored + "\r\n");
    QVERIFY(p.start());
    // No message, whatever became of the file: a file that is gone leaves the bar empty.
    QVERIFY(p.desktop.messages.isEmpty());
    QCOMPARE(p.pad()->lblLocalPADs()->text(), shown);
    // Grab buttons are enabled only when a file is shown.
    QCOMPARE(p.pad()->lblGrab(3)->isEnabled(), !shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(p.pad()->cmbLocalPADs()->currentText(), shown);
        QTest::mouseClick(p.pad()->lblGrab(3), Qt::LeftButton);
        QCOMPARE(p.clipboard.content, std::optional<QString>(shown));
        QCOMPARE(p.watcher.watchedFile(), p.padsFolder() + QStringLiteral("/b.xml"));
    }

    // The file loaded at closing is the one remembered.
    emit p.pad()->cmbLocalPADs()->activated(0);
    p.app->closeProgram();
    QVERIFY(p.readIni().startsWith(SixRows));
    // The name is written with quotes.
    QVERIFY2(p.readIni().contains("LastLoaded=\"a.xml\""), p.readIni().constData());
}

void TestQuilletApp::clickPastesThroughTheMenuOption()
{
    Program p;
    FakeKeyboard keyboard;
    p.keyboard = &keyboard;
    QVERIFY(QDir().mkpath(p.padsFolder()));
    QFile file(p.padsFolder() + QStringLiteral("/a.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The entity keeps the raw text different from its decoded form.
    file.write("<Company_Name>A &amp; B</Company_Name>");
    file.close();
    p.writeIni(SixRows);
    QVERIFY(p.start());
    emit p.pad()->cmbLocalPADs()->activated(0);

    // Off by default: a click copies only.
    QVERIFY(!p.pad()->fillMenu()->mnuPasteOnClick()->isChecked());
    // With paste on click off, no keystroke is sent.
    QTest::mouseClick(p.pad()->lblGrab(0), Qt::LeftButton);
    QVERIFY(keyboard.sent.isEmpty());

    p.pad()->fillMenu()->mnuPasteOnClick()->trigger();
    QVERIFY(p.pad()->fillMenu()->mnuPasteOnClick()->isChecked());
    // With Copy Decoded on, a plain click copies the entity decoded.
    p.pad()->fillMenu()->mnuCopyDecoded()->trigger();
    QTest::mouseClick(p.pad()->lblGrab(0), Qt::LeftButton);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("A & B")));
    // Shift reverses the decoding, so the raw text is copied.
    QTest::mouseClick(p.pad()->lblGrab(0), Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("A &amp; B")));
    // One Ctrl+V for each click made while paste on click was on; the earlier click sent none.
    QCOMPARE(keyboard.sent, (QStringList{QStringLiteral("Ctrl+V"), QStringLiteral("Ctrl+V")}));

    // The options are kept, after the six rows.
    p.app->closeProgram();
    const QByteArray ini = p.readIni();
    QVERIFY2(ini.startsWith(SixRows), ini.constData());
    // Both options are written in a [Fill] section after the six stored rows.
    QVERIFY2(ini.contains("[Fill]\r\nPasteOnClick=True\r\nCopyDecoded=True\r\n"), ini.constData());
}

void TestQuilletApp::descriptionLanguageKeptInSettings()
{
    Program p;
    // The language is stored in lower case.
    p.writeIni(SixRows + "[Descriptions]\r\nLanguage=german\r\n");
    QVERIFY(QDir().mkpath(p.padsFolder()));
    QFile file(p.padsFolder() + QStringLiteral("/a.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<Program_Descriptions><English><Char_Desc_45>Short</Char_Desc_45></English>"
               "<German><Char_Desc_45>Kurz</Char_Desc_45></German></Program_Descriptions>");
    file.close();
    QVERIFY(p.start());

    // The stored choice serves the file that has the language.
    emit p.pad()->cmbLocalPADs()->activated(0);
    // Grab button 6 copies Char_Desc_45 in the chosen language.
    QTest::mouseClick(p.pad()->lblGrab(6), Qt::LeftButton);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("Kurz")));

    // Another choice from the menu is copied from at once and kept at closing.
    QMenu *languages = p.pad()->mnuDescriptionLanguage();
    QVERIFY(languages->isEnabled());
    // One action for each language the loaded file has, in the order English, German.
    QCOMPARE(languages->actions().size(), 2);
    // The stored choice checks the second action, German.
    QVERIFY(languages->actions().at(1)->isChecked());
    languages->actions().at(0)->trigger();
    QTest::mouseClick(p.pad()->lblGrab(6), Qt::LeftButton);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("Short")));
    p.pad()->mnuExit()->trigger();
    // In a section of its own (the last file loaded has one after it).
    QVERIFY2(p.readIni().contains("\r\n[Descriptions]\r\nLanguage=English\r\n"),
             p.readIni().constData());
    // The position sections before [Form Status] are kept unchanged.
    QVERIFY(p.readIni().startsWith(SixRows.left(SixRows.indexOf("[Form Status]"))));
}

// QTEST_MAIN creates the QApplication the windows need and runs every slot.
QTEST_MAIN(TestQuilletApp)
#include "tst_quilletapp.moc"
