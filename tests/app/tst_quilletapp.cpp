#include "bars/dropdownlist.h"
#include "bars/frmclipboardtext.h"
#include "bars/frmlocalpads.h"
#include "app/quilletapp.h"
#include "rules/commands.h"
#include "support/fakeclipboard.h"
#include "support/fakedesktop.h"
#include "support/fakefilewatcher.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// The application with the menu and the end of the event loop replaced, so that nothing
// blocks a test or ends it.
class TestApp : public QuilletApp
{
public:
    using QuilletApp::QuilletApp;

    struct MenuOpening
    {
        QPoint at;
        bool dockedEnabled;
    };
    QList<MenuOpening> menus;
    int ends = 0;

protected:
    void execContextMenu(QMenu *menu, const QPoint &at) override
    {
        menus.append({at, padWindow()->mnuDocked()->isEnabled()});
        Q_UNUSED(menu);
    }
    void endProgram() override { ++ends; }
};

// A desktop that notes what the program had done when a message box came.
class WatchingDesktop : public FakeDesktop
{
public:
    using FakeDesktop::FakeDesktop;
    QStringList stateAtMessage;

    void messageBox(const QString &text, MessageStyle style, const QString &title) override
    {
        FakeDesktop::messageBox(text, style, title);
        QStringList state;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<BarWindow *>(w))
                state << w->objectName() + (w->isVisible() ? QStringLiteral(" shown")
                                                           : QStringLiteral(" hidden"));
        }
        state.sort();
        stateAtMessage = state;
    }
};

struct Program
{
    QTemporaryDir dir;
    WatchingDesktop desktop{dir.path()};
    FakeClipboard clipboard;
    FakeFileWatcher watcher;
    std::unique_ptr<TestApp> app;

    Program()
    {
        // The desktop's screen is the test platform's screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        desktop.screenTwips =
            QSizeF(Twips::fromPixels(screen.width()), Twips::fromPixels(screen.height()));
    }

    QString ini() const { return dir.path() + QStringLiteral("/Quillet.ini"); }
    QString padsFolder() const { return dir.path() + QStringLiteral("/Local PADs"); }
    FrmLocalPADs *pad() const { return app->padWindow(); }
    FrmClipboardText *clip() const { return app->clipboardWindow(); }

    void writeIni(const QByteArray &text) const
    {
        QFile file(ini());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QByteArray readIni() const
    {
        QFile file(ini());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The start-up as the program runs it: the previous-instance check, then the bars are
    // made, filled and shown. False when the program is not to run, or its bar never shows.
    bool start()
    {
        if (!isFirstInstance(desktop))
            return false;
        app = std::make_unique<TestApp>(desktop, clipboard, watcher);
        app->start();
        return QTest::qWaitForWindowExposed(pad());
    }
};

const QByteArray SixRows = "[Position Left]\r\nLocalPadsForm=1500\r\nClipboardTextForm=3000\r\n"
                           "[Position Top]\r\nLocalPadsForm=4500\r\nClipboardTextForm=600\r\n"
                           "[Form Status]\r\nClipboardTextFormVisible=False\r\n"
                           "[Docking Status]\r\nDockForms=False\r\n";

} // namespace

class TestQuilletApp : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceEndsAtOnce();
    void startUpOrder();
    void defaultPlacesWithoutSettings();
    void storedPlacesApplied();
    void closingPaths_data();
    void closingPaths();
    void closingWritesOnce();
    void sigtermWritesSettings();
    void contextMenuOpensOnSurfaceAndName_data();
    void contextMenuOpensOnSurfaceAndName();
    void menuSetsDockAvailabilityFirst();
    void menuCommandsReachTheirRules();
    void dragMovesByMouseTravel();
    void starCursorFromClipboardBarIcon();
    void loadedFileIsWatchedAndReadAnew();
};

void TestQuilletApp::secondInstanceEndsAtOnce()
{
    Program p;
    p.desktop.otherInstance = true;
    p.writeIni(SixRows);
    QVERIFY(!p.start());

    QCOMPARE(p.desktop.messages.size(), 1);
    QCOMPARE(p.desktop.messages[0].text,
             QStringLiteral("Cannot have two instances of Quillet by KQ running simultaneously."));
    QCOMPARE(p.desktop.messages[0].style, MessageStyle::Plain);
    QCOMPARE(p.desktop.messages[0].title, QStringLiteral("Quillet by KQ"));
    QVERIFY(p.desktop.stateAtMessage.isEmpty()); // no bar made
    QVERIFY(!p.app);
    QVERIFY(!QFileInfo::exists(p.padsFolder()));

    // Nothing is written on the way out either.
    p.app.reset();
    QCOMPARE(p.readIni(), SixRows);
}

void TestQuilletApp::startUpOrder()
{
    // The folder report of the PAD list comes after both bars are made and before the
    // settings show anything.
    Program p;
    QFile plain(p.padsFolder());
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    p.writeIni(SixRows);
    QVERIFY(p.start());
    QCOMPARE(p.desktop.messages.size(), 1);
    QCOMPARE(p.desktop.stateAtMessage,
             (QStringList{"frmClipboardText hidden", "frmLocalPADs hidden"}));
    QVERIFY(p.pad()->isVisible());
    QVERIFY(!p.clip()->isVisible()); // as stored
}

void TestQuilletApp::defaultPlacesWithoutSettings()
{
    Program p;
    QVERIFY(p.start());
    const QSizeF screen = p.desktop.screenTwips;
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
    QVERIFY(!QFileInfo::exists(p.ini())); // read, not written
}

void TestQuilletApp::storedPlacesApplied()
{
    Program p;
    p.writeIni(SixRows);
    QVERIFY(p.start());
    QCOMPARE(p.pad()->twipsRect().left, 1500.0);
    QCOMPARE(p.pad()->twipsRect().top, 4500.0);
    QCOMPARE(p.clip()->twipsRect().left, 3000.0);
    QCOMPARE(p.clip()->twipsRect().top, 600.0);
    QCOMPARE(p.pad()->mnuClipboardState()->text(), QStringLiteral("Show Clipboard Text"));
    // The window is where the bar says it is.
    QCOMPARE(p.pad()->pos(), QPoint(100, 300));
}

void TestQuilletApp::closingPaths_data()
{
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
    QVERIFY2(ini.contains("[Position Left]\r\nLocalPadsForm=2250\r\n"), ini.constData());
    QVERIFY2(ini.contains("[Position Top]\r\nLocalPadsForm=3000\r\n"), ini.constData());
}

void TestQuilletApp::closingWritesOnce()
{
    Program p;
    QVERIFY(p.start());
    p.pad()->mnuExit()->trigger();
    QVERIFY(QFile::remove(p.ini()));
    p.pad()->close();
    p.app->closeProgram();
    QVERIFY(!QFileInfo::exists(p.ini()));
    QCOMPARE(p.app->ends, 1);
}

void TestQuilletApp::sigtermWritesSettings()
{
    Program p;
    QVERIFY(p.start());
    QVERIFY(!QFileInfo::exists(p.ini()));
    ::raise(SIGTERM); // handled: the process goes on until the event loop runs
    QTRY_VERIFY(p.app->isClosing());
    QCOMPARE(p.app->ends, 1);
    QVERIFY(p.readIni().contains("[Docking Status]"));
}

void TestQuilletApp::contextMenuOpensOnSurfaceAndName_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("menus");

    QTest::newRow("surface strip") << "frmLocalPADs" << QPoint(780, 8) << 1;
    QTest::newRow("name label") << "lblLocalPADs" << QPoint(20, 5) << 1;
    QTest::newRow("grab button") << "lblGrab3" << QPoint(10, 7) << 0;
    QTest::newRow("list") << "cmbLocalPADs" << QPoint(5, 10) << 0;
}

void TestQuilletApp::contextMenuOpensOnSurfaceAndName()
{
    QFETCH(QString, target);
    QFETCH(QPoint, at);
    QFETCH(int, menus);
    Program p;
    QDir().mkpath(p.padsFolder());
    QFile pad(p.padsFolder() + QStringLiteral("/a.xml"));
    QVERIFY(pad.open(QIODevice::WriteOnly));
    pad.write("<Program_Name>A</Program_Name>");
    pad.close();
    QVERIFY(p.start());
    p.pad()->LoadPad(0); // grab buttons enabled
    QVERIFY(p.pad()->lblGrab(3)->isEnabled());

    QWidget *widget =
        target == p.pad()->objectName() ? p.pad() : p.pad()->findChild<QWidget *>(target);
    QVERIFY(widget);
    const TwipsRect before = p.pad()->twipsRect();
    QTest::mousePress(widget, Qt::RightButton, {}, at);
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
    QVERIFY(!p.app->menus[0].dockedEnabled);
}

void TestQuilletApp::menuCommandsReachTheirRules()
{
    Program p;
    QVERIFY(p.start());
    FrmLocalPADs *bar = p.pad();

    bar->mnuClipboardState()->trigger();
    QVERIFY(!p.clip()->isVisible());
    QCOMPARE(bar->mnuClipboardState()->text(), QStringLiteral("Show Clipboard Text"));

    bar->mnuDocked()->trigger();
    QCOMPARE(bar->mnuDocked()->text(), QStringLiteral("Separate Bars"));
    const TwipsRect padRect = p.pad()->twipsRect();
    QCOMPARE(p.clip()->twipsRect().top, padRect.top - 255);

    bar->mnuDefaultStartupPosition()->trigger();
    QVERIFY(p.clip()->isVisible());
    QCOMPARE(bar->mnuDocked()->text(), QStringLiteral("Dock Bars"));

    bar->mnuOpenLocalPADs()->trigger();
    bar->mnuHelp()->trigger();
    bar->mnuVisitWebsite()->trigger();
    bar->mnuEmailAuthor()->trigger();
    QStringList calls;
    for (const FakeDesktop::ShellCall &call : p.desktop.shellCalls)
        calls << call.verb + QLatin1Char(' ') + call.target;
    QCOMPARE(calls, (QStringList{"Open " + p.padsFolder(),
                                 "Open " + p.dir.path() + QStringLiteral("/Quillet Help.hlp"),
                                 "Open " + Commands::WebAddress, "open " + Commands::mailLink()}));

    bar->mnuAbout()->trigger();
    QCOMPARE(p.desktop.messages.size(), 1);
    QVERIFY(p.desktop.messages[0].text.startsWith(QStringLiteral("Quillet by KQ ver 1.0.1.")));
    QVERIFY(!p.app->isClosing());
}

void TestQuilletApp::dragMovesByMouseTravel()
{
    Program p;
    QVERIFY(p.start());
    const TwipsRect before = p.pad()->twipsRect();
    QTest::mousePress(p.pad(), Qt::LeftButton, {}, QPoint(780, 8));
    QTest::mouseMove(p.pad(), QPoint(780 - 40, 8 - 25));
    QTest::mouseRelease(p.pad(), Qt::LeftButton, {}, QPoint(780 - 40, 8 - 25));
    const TwipsRect after = p.pad()->twipsRect();
    QCOMPARE(after.left, before.left - 40 * 15);
    QCOMPARE(after.top, before.top - 25 * 15);
    QCOMPARE(p.pad()->pos(), QPoint(qRound(after.left / 15), qRound(after.top / 15)));

    // The name label drags the bar as well.
    QLabel *name = p.pad()->lblLocalPADs();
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
    QCOMPARE(cursor.convertToFormat(QImage::Format_ARGB32),
             icon.convertToFormat(QImage::Format_ARGB32));
}

void TestQuilletApp::loadedFileIsWatchedAndReadAnew()
{
    Program p;
    QVERIFY(QDir().mkpath(p.padsFolder()));
    const auto write = [&p](const QString &name, const QByteArray &title) {
        QFile file(p.padsFolder() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<Program_Name>" + title + "</Program_Name>");
    };
    write(QStringLiteral("a.xml"), "First");
    write(QStringLiteral("b.xml"), "Other");
    QVERIFY(p.start());
    QVERIFY(p.watcher.watched.isEmpty()); // nothing loaded, nothing watched

    emit p.pad()->cmbLocalPADs()->activated(0);
    QCOMPARE(p.watcher.watchedFile(), p.padsFolder() + QStringLiteral("/a.xml"));

    write(QStringLiteral("a.xml"), "Second");
    emit p.watcher.fileChanged();
    QTest::mouseClick(p.pad()->lblGrab(3), Qt::LeftButton);
    QCOMPARE(p.clipboard.content, std::optional<QString>(QStringLiteral("Second")));

    // Another choice is watched in its place.
    emit p.pad()->cmbLocalPADs()->activated(1);
    QCOMPARE(p.watcher.watched, (QStringList{p.padsFolder() + QStringLiteral("/a.xml"),
                                             p.padsFolder() + QStringLiteral("/b.xml")}));
}

QTEST_MAIN(TestQuilletApp)
#include "tst_quilletapp.moc"
