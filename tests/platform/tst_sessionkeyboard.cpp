// SPDX-License-Identifier: MIT
// The keyboard of a Wayland session: the form filler types into whichever window has the
// focus, an X11 one through XWayland or a Wayland one through the desktop, and never into
// the other; the keys come from whichever keyboard can grab them.
#include "platform/sessionkeyboard.h"
#include "support/fakekeyboard.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = FocusedWindow::Kind;

class TestSessionKeyboard : public QObject
{
    Q_OBJECT

private slots:
    // Who has the focus decides who answers and who types.
    void focusAndTyping_data()
    {
        QTest::addColumn<int>("x11Kind");
        QTest::addColumn<int>("desktopKind");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("typist"); // "x11", "desktop" or "" for none
        const auto row = [](const char *name, Kind x11, Kind desktop, Kind kind,
                            const QString &className, quint32 id, const QString &typist) {
            QTest::newRow(name) << int(x11) << int(desktop) << int(kind) << className << id
                                << typist;
        };
        row("a Wayland window", Kind::None, Kind::Other, Kind::Other, u"firefox"_s,
            0x7u | SessionKeyboard::DesktopIdBit, u"desktop"_s);
        // The desktop names X11 windows too (KWin does): XWayland's answer counts then.
        row("an X11 window", Kind::Other, Kind::Other, Kind::Other, u"XTerm"_s, 0x400001u,
            u"x11"_s);
        row("one of Quillet's own", Kind::Own, Kind::Other, Kind::Own, u"Quillet"_s, 0x400001u,
            u"x11"_s);
        // KWin leaves XWayland's focus on a window of its own while a Wayland one has it.
        row("the compositor's X11 window", Kind::Other, Kind::Other, Kind::Other, u"firefox"_s,
            0x7u | SessionKeyboard::DesktopIdBit, u"desktop"_s);
        row("none", Kind::None, Kind::None, Kind::None, QString(), 0u, QString());
    }
    void focusAndTyping()
    {
        QFETCH(int, x11Kind);
        QFETCH(int, desktopKind);
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(quint32, id);
        QFETCH(QString, typist);
        FakeKeyboard x11;
        FakeKeyboard desktop;
        x11.focus = {Kind(x11Kind), u"xterm"_s,
                     Kind(x11Kind) == Kind::Own ? u"Quillet"_s : u"XTerm"_s, 0x400001};
        if (QByteArray(QTest::currentDataTag()) == "the compositor's X11 window")
            x11.focus = {Kind::Other, QString(), QString(), 0x200001};
        desktop.focus = {Kind(desktopKind), u"firefox"_s, u"firefox"_s, 0x7};
        if (Kind(desktopKind) == Kind::None)
            desktop.focus = {};
        SessionKeyboard session(x11, desktop);
        const FocusedWindow focus = session.focusedWindow();
        QCOMPARE(int(focus.kind), kind);
        QCOMPARE(focus.className, className);
        QCOMPARE(focus.id, id);
        session.sendKeystrokes({QKeyCombination(Qt::ControlModifier, Qt::Key_V)});
        QCOMPARE(x11.sent, typist == u"x11"_s ? QStringList{u"Ctrl+V"_s} : QStringList());
        QCOMPARE(desktop.sent, typist == u"desktop"_s ? QStringList{u"Ctrl+V"_s} : QStringList());
    }

    // The focus moves from an X11 window to a Wayland one between two questions: the
    // keystrokes follow the last answer, and the ids differ even where the numbers match.
    void focusMovesBetweenKeyboards()
    {
        FakeKeyboard x11;
        FakeKeyboard desktop;
        x11.focus = {Kind::Other, u"xterm"_s, u"XTerm"_s, 0x5};
        desktop.focus = {Kind::Other, u"foot"_s, u"foot"_s, 0x5};
        SessionKeyboard session(x11, desktop);
        const quint32 first = session.focusedWindow().id;
        x11.focus = {};
        const quint32 second = session.focusedWindow().id;
        QVERIFY(first != second);
        session.sendKeystrokes({QKeyCombination(Qt::Key_Tab)});
        QCOMPARE(desktop.sent, QStringList{u"Tab"_s});
        QVERIFY(x11.sent.isEmpty());
    }

    // Keys: through the desktop where it can grab them, else through XWayland; presses of
    // either reach the program; a modifier held on either counts.
    void keysAndModifiers()
    {
        FakeKeyboard x11;
        NoKeyboard none;
        SessionKeyboard sway(x11, none);
        QSignalSpy pressed(&sway, &Keyboard::keyPressed);
        const QKeyCombination next(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);
        QCOMPARE(sway.grabKey(next), KeyGrab::Grabbed);
        QVERIFY(x11.press(u"Ctrl+Alt+N"_s));
        QCOMPARE(pressed.size(), 1);
        sway.ungrabKeys();
        QVERIFY(x11.grabbed.isEmpty());

        FakeKeyboard x11b;
        FakeKeyboard kde;
        kde.takenByOthers.insert(u"Ctrl+Alt+N"_s);
        SessionKeyboard plasma(x11b, kde);
        QCOMPARE(plasma.grabKey(next), KeyGrab::Taken);
        QVERIFY(x11b.grabbed.isEmpty());
        kde.held = true;
        QVERIFY(plasma.modifiersHeld());
        kde.held = false;
        x11b.held = true;
        QVERIFY(plasma.modifiersHeld());
        x11b.held = false;
        QVERIFY(!plasma.modifiersHeld());
    }
};

QTEST_GUILESS_MAIN(TestSessionKeyboard)
#include "tst_sessionkeyboard.moc"
