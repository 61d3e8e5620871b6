// SPDX-License-Identifier: MIT
#include "fill/pastekeys.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Entries = QList<PasteKeys::Entry>;
// Registers the entry list as a metatype so that QTest columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Entries)

// The paste keystroke chosen by the focused window's WM_CLASS.
class TestPasteKeys : public QObject
{
    Q_OBJECT

private slots:
    void keystrokeFor_data();
    void keystrokeFor();
    void usesPrimary_data();
    void usesPrimary();
};

void TestPasteKeys::keystrokeFor_data()
{
    QTest::addColumn<Entries>("user");
    QTest::addColumn<QString>("instanceName");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("keystroke");

    // Rows with no user entries test the built-in table on its own; a window with no WM_CLASS gets
    // Ctrl+V.
    const Entries none;
    QTest::newRow("GTK form") << none << "form"
                              << "Form"
                              << "Ctrl+V";
    QTest::newRow("browser") << none << "chromium"
                             << "Chromium"
                             << "Ctrl+V";
    QTest::newRow("no WM_CLASS") << none << ""
                                 << ""
                                 << "Ctrl+V";
    QTest::newRow("xterm") << none << "xterm"
                           << "XTerm"
                           << "Shift+Ins";
    // The class name is compared without regard to case, so "xTERM" still matches xterm.
    QTest::newRow("class case ignored") << none << "xterm"
                                        << "xTERM"
                                        << "Shift+Ins";
    // Each of these two rows has only one WM_CLASS part that can match, the class in the first and
    // the instance in the second, so both parts are looked up.
    QTest::newRow("GNOME Terminal by class") << none << "gnome-terminal-server"
                                             << "Gnome-terminal"
                                             << "Ctrl+Shift+V";
    QTest::newRow("konsole by instance") << none << "konsole"
                                         << "Konsole-x"
                                         << "Ctrl+Shift+V";
    QTest::newRow("user adds a terminal") << Entries{{u"Sakura"_s, u"Ctrl+Shift+V"_s}} << "sakura"
                                          << "Sakura"
                                          << "Ctrl+Shift+V";
    // A user entry takes precedence over a built-in one for the same class.
    QTest::newRow("user overrides a built-in one")
        << Entries{{u"XTerm"_s, u"Ctrl+Shift+V"_s}} << "xterm"
        << "XTerm"
        << "Ctrl+Shift+V";
    // A user entry is matched on the class, without regard to case, even when the instance name
    // differs.
    QTest::newRow("user entry for a browser")
        << Entries{{u"Firefox"_s, u"Shift+Ins"_s}} << "Navigator"
        << "firefox"
        << "Shift+Ins";
    // A keystroke that is only blanks counts as empty, so the lookup falls through to xterm's
    // built-in Shift+Ins.
    QTest::newRow("empty keystroke falls through to the built-in")
        << Entries{{u"XTerm"_s, u" "_s}} << "xterm"
        << "XTerm"
        << "Shift+Ins";
    // An entry with an empty class doesn't match a window with no WM_CLASS, which still gets the
    // Ctrl+V default.
    QTest::newRow("empty class matches no window") << Entries{{u""_s, u"Shift+Ins"_s}} << ""
                                                   << ""
                                                   << "Ctrl+V";
    QTest::newRow("blanks around the keystroke")
        << Entries{{u"Sakura"_s, u" Ctrl+Shift+V "_s}} << "sakura"
        << "Sakura"
        << "Ctrl+Shift+V";
}

void TestPasteKeys::keystrokeFor()
{
    QFETCH(Entries, user);
    QFETCH(QString, instanceName);
    QFETCH(QString, className);
    QFETCH(QString, keystroke);
    // Each row builds a new PasteKeys from its own entries, so no row depends on another.
    QCOMPARE(PasteKeys(user).keystrokeFor(instanceName, className), keystroke);
}

// Only the Shift+Ins and Shift+Insert spellings, in any case, count as primary; Ctrl+Ins shows
// that the modifier matters too.
void TestPasteKeys::usesPrimary_data()
{
    QTest::addColumn<QString>("keystroke");
    QTest::addColumn<bool>("primary");
    QTest::newRow("Ctrl+V") << "Ctrl+V" << false;
    QTest::newRow("Ctrl+Shift+V") << "Ctrl+Shift+V" << false;
    QTest::newRow("Shift+Ins") << "Shift+Ins" << true;
    QTest::newRow("Shift+Insert, other case") << "shift+insert" << true;
    QTest::newRow("Shift+Ins, other case") << "shift+ins" << true;
    QTest::newRow("Ctrl+Ins") << "Ctrl+Ins" << false;
}

void TestPasteKeys::usesPrimary()
{
    QFETCH(QString, keystroke);
    QFETCH(bool, primary);
    QCOMPARE(PasteKeys::usesPrimary(keystroke), primary);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPasteKeys)
#include "tst_pastekeys.moc"
