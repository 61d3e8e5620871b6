// SPDX-License-Identifier: MIT
#include "pad/padfields.h"
#include "fill/fillsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The fill settings in Quillet.ini: a real file in a temporary folder.
class TestFillSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void noFileGivesDefaults();
    void readsTheDocumentedSpelling();
    void readsTheKeys();
    void badValues_data();
    void badValues();
    void ordersFromHandEditedLines_data();
    void ordersFromHandEditedLines();
    void nothingTurnedOnWritesNothingNew();
    void roundTripNextToTheSixRows();
    void backToTheDefaultIsKept();
    void deletedOrderLeavesTheFile();
    void lastFileNamesThatNeedQuotes_data();
    void lastFileNamesThatNeedQuotes();

private:
    void writeIni(const QByteArray &content) const;
    QByteArray readIni() const;
    bool save(FillSettings &s) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_ini;
};

// A fresh temporary folder for each test, so each one starts with no Quillet.ini.
void TestFillSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // QVERIFY ends the test here if the folder could not be made.
    QVERIFY(m_dir->isValid());
    m_ini = m_dir->filePath(u"Quillet.ini"_s);
}

void TestFillSettings::writeIni(const QByteArray &content) const
{
    QFile f(m_ini);
    // Opened write-only, the file is truncated, so the content replaces whatever was there.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray TestFillSettings::readIni() const
{
    QFile f(m_ini);
    // A missing file reads as an empty array, which lets tests compare it directly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestFillSettings::save(FillSettings &s) const
{
    // Only the rows the settings produce go through Settings::writeRows. The tests below check
    // that other sections in the file stay as they were.
    return Settings::writeRows(s.rows(), m_ini);
}

void TestFillSettings::noFileGivesDefaults()
{
    // Reading a missing file gives the defaults: every option off, keys Ctrl+Alt+N, B and R, and
    // nothing stored.
    const FillSettings s = FillSettings::read(m_ini);
    QVERIFY(!s.pasteOnClick);
    QVERIFY(!s.tabAfterPaste);
    QVERIFY(!s.copyDecoded);
    QCOMPARE(s.nextFieldKey, u"Ctrl+Alt+N"_s);
    QCOMPARE(s.backKey, u"Ctrl+Alt+B"_s);
    QCOMPARE(s.restartKey, u"Ctrl+Alt+R"_s);
    QVERIFY(s.activeOrder.isEmpty());
    QVERIFY(s.orders.isEmpty());
    QVERIFY(s.pasteKeys.isEmpty());
    QVERIFY(s.lastPadFile.isEmpty());
}

void TestFillSettings::readsTheDocumentedSpelling()
{
    writeIni("[Fill]\n"
             "PasteOnClick=True\n"
             "TabAfterPaste=true\n"
             "CopyDecoded=False\n"
             "NextFieldKey=Ctrl+Shift+F12\n"
             "ActiveOrder=example site\n"
             "[Fill Orders]\n"
             "Example Site=Title,Ver,Auth,skip,@,Site,45\n"
             "Other=OS\n"
             "[Paste Keys]\n"
             "Sakura=Ctrl+Shift+V\n"
             "[PAD File]\n"
             "LastLoaded=\"Alpha Tool.xml\"\n");
    // "True" and "true" both read as true, so case does not matter in Boolean values.
    const FillSettings s = FillSettings::read(m_ini);
    QVERIFY(s.pasteOnClick);
    QVERIFY(s.tabAfterPaste);
    QVERIFY(!s.copyDecoded);
    QCOMPARE(s.nextFieldKey, u"Ctrl+Shift+F12"_s);
    QCOMPARE(s.backKey, FillSettings::DefaultBackKey);
    // The active order takes the stored order's spelling.
    QCOMPARE(s.activeOrder, u"Example Site"_s);
    QCOMPARE(s.orders.size(), 2);
    QCOMPARE(s.orders[0].name, u"Example Site"_s);
    // The stored line maps Title, Ver, Auth, skip, @, Site and 45 to 3, 4, 0, Skip, 1, 2 and 6.
    QCOMPARE(s.orders[0].steps, (QList<int>{3, 4, 0, FillOrder::Skip, 1, 2, 6}));
    QCOMPARE(s.orders[1].steps, QList<int>{22});
    QCOMPARE(s.pasteKeys, (QList<PasteKeys::Entry>{{u"Sakura"_s, u"Ctrl+Shift+V"_s}}));
    // The quotes around the stored name are taken off on reading.
    QCOMPARE(s.lastPadFile, QByteArray("Alpha Tool.xml"));
}

void TestFillSettings::readsTheKeys()
{
    writeIni("[Fill]\n"
             "FieldKeys=True\n"
             "BackKey=Ctrl+Alt+F7\n"
             "RestartKey=Ctrl+Alt+F8\n");
    const FillSettings s = FillSettings::read(m_ini);
    QVERIFY(s.fieldKeys);
    // Each key into its own place; the one not written keeps its default.
    QCOMPARE(s.backKey, u"Ctrl+Alt+F7"_s);
    QCOMPARE(s.restartKey, u"Ctrl+Alt+F8"_s);
    QCOMPARE(s.nextFieldKey, FillSettings::DefaultNextFieldKey);
}

void TestFillSettings::badValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("pasteOnClick");
    QTest::addColumn<QString>("activeOrder");

    // Each row gives the file content, the expected PasteOnClick and the expected active order.
    QTest::newRow("not a Boolean keeps the default")
        << QByteArray("[Fill]\nPasteOnClick=yes\n") << false << QString();
    // "1" reads as true, while "yes" and an empty value keep the default.
    QTest::newRow("a number is a Boolean")
        << QByteArray("[Fill]\nPasteOnClick=1\n") << true << QString();
    QTest::newRow("empty is no Boolean")
        << QByteArray("[Fill]\nPasteOnClick=\n") << false << QString();
    // An active order is kept only when a stored order with usable steps has that name.
    QTest::newRow("active order that is not stored")
        << QByteArray("[Fill]\nActiveOrder=Gone\n[Fill Orders]\nSite=Title\n") << false
        << QString();
    QTest::newRow("active order whose steps are all bad")
        << QByteArray("[Fill]\nActiveOrder=Site\n[Fill Orders]\nSite=Tilte\n") << false
        << QString();
    QTest::newRow("binary junk") << QByteArray("[Fill]\nPasteOnClick=\xff\xfe\x01\n") << false
                                 << QString();
}

void TestFillSettings::badValues()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, pasteOnClick);
    QFETCH(QString, activeOrder);
    writeIni(content);
    // Values that cannot be read fall back to the default rather than failing the read.
    const FillSettings s = FillSettings::read(m_ini);
    QCOMPARE(s.pasteOnClick, pasteOnClick);
    QCOMPARE(s.activeOrder, activeOrder);
}

void TestFillSettings::ordersFromHandEditedLines_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("firstSteps");

    // Each row is the body of [Fill Orders], the order names that survive, and the steps of the
    // first one.
    QTest::newRow("a bad caption is left out")
        << QByteArray("A=Title,Tilte,Ver\n") << QStringList{u"A"_s} << QList<int>{3, 4};
    QTest::newRow("an empty order is ignored")
        << QByteArray("Empty=\nB=OS\n") << QStringList{u"B"_s} << QList<int>{22};
    // Names compare without regard to case; the first line with a name is kept.
    QTest::newRow("a duplicated name: the first wins")
        << QByteArray("A=Title\na=Ver\n") << QStringList{u"A"_s} << QList<int>{3};
    // Name bytes are read as UTF-8.
    QTest::newRow("non-ASCII name")
        << QByteArray("T\xc3\xa9l\xc3\xa9"
                      "charger=skip,Title\n")
        << QStringList{u"Télécharger"_s} << QList<int>{FillOrder::Skip, 3};
    // A comment line and a line with no '=' are passed over.
    QTest::newRow("comment and stray lines")
        << QByteArray("; my sites\nnot a line\nA=@\n") << QStringList{u"A"_s} << QList<int>{1};
}

void TestFillSettings::ordersFromHandEditedLines()
{
    QFETCH(QByteArray, section);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, firstSteps);
    // The header is put in front, so rows hold only the section's lines.
    writeIni("[Fill Orders]\n" + section);
    const FillSettings s = FillSettings::read(m_ini);
    QStringList got;
    for (const FillOrder &o : s.orders)
        got << o.name;
    QCOMPARE(got, names);
    // Every row leaves at least one order, so first() has something to read.
    QCOMPARE(s.orders.first().steps, firstSteps);
}

void TestFillSettings::nothingTurnedOnWritesNothingNew()
{
    // Lines from other settings, which a save must leave untouched byte for byte.
    const QByteArray six =
        "[Position Left]\nLocalPadsForm=795\n[Docking Status]\nDockForms=False\n";
    writeIni(six);
    FillSettings s = FillSettings::read(m_ini);
    // A file with nothing of the fill settings gives no rows, so saving writes nothing new.
    QVERIFY(s.rows().isEmpty());
    QVERIFY(save(s));
    QCOMPARE(readIni(), six);
}

void TestFillSettings::roundTripNextToTheSixRows()
{
    const QByteArray six =
        "[Position Left]\nLocalPadsForm=795\n[Docking Status]\nDockForms=False\n";
    writeIni(six);
    FillSettings s = FillSettings::read(m_ini);
    s.pasteOnClick = true;
    s.tabAfterPaste = true;
    s.nextFieldKey = u"Ctrl+Alt+F9"_s;
    s.saveOrder({u"Example Site"_s, {3, 4, 0, FillOrder::Skip, 1}});
    s.activeOrder = u"Example Site"_s;
    s.lastPadFile = "Alpha Tool.xml";
    QVERIFY(save(s));
    // Values still at their defaults, CopyDecoded and the back and restart keys among them, are
    // left out. New sections follow the existing lines, and the file name is quoted.
    QCOMPARE(readIni(), six + "[Fill]\n"
                              "PasteOnClick=True\n"
                              "TabAfterPaste=True\n"
                              "NextFieldKey=Ctrl+Alt+F9\n"
                              "ActiveOrder=Example Site\n"
                              "[Fill Orders]\n"
                              "Example Site=Title,Ver,Auth,skip,@\n"
                              "[PAD File]\n"
                              "LastLoaded=\"Alpha Tool.xml\"\n");
    const FillSettings back = FillSettings::read(m_ini);
    QCOMPARE(back.pasteOnClick, true);
    QCOMPARE(back.tabAfterPaste, true);
    QCOMPARE(back.copyDecoded, false);
    QCOMPARE(back.nextFieldKey, s.nextFieldKey);
    QCOMPARE(back.orders, s.orders);
    QCOMPARE(back.activeOrder, s.activeOrder);
    QCOMPARE(back.lastPadFile, s.lastPadFile);
}

void TestFillSettings::backToTheDefaultIsKept()
{
    FillSettings s = FillSettings::read(m_ini);
    s.copyDecoded = true;
    QVERIFY(save(s));
    s.copyDecoded = false;
    QVERIFY(save(s));
    // Once written, a key stays in the file with its default value rather than being removed.
    QCOMPARE(readIni(), QByteArray("[Fill]\nCopyDecoded=False\n"));
    // A value the file held is written back in a later run as well.
    FillSettings next = FillSettings::read(m_ini);
    // The read settings keep the one value the file held, so the next save writes it again.
    QCOMPARE(next.rows().size(), 1);
}

void TestFillSettings::deletedOrderLeavesTheFile()
{
    writeIni("[Fill]\nActiveOrder=B\n[Fill Orders]\nA=Title\nB=Ver\nb=OS\n");
    FillSettings s = FillSettings::read(m_ini);
    // Deleting by name ignores case here too: "b" removes B, the active order, so the active order
    // is cleared.
    s.deleteOrder(u"b"_s);
    QVERIFY(s.activeOrder.isEmpty());
    QVERIFY(save(s));
    // The other line under the same name is gone as well, and ActiveOrder is written empty because
    // the file held it.
    QCOMPARE(readIni(), QByteArray("[Fill]\nActiveOrder=\n[Fill Orders]\nA=Title\n"));
    // Recorded again under the same name, it comes back.
    s.saveOrder({u"B"_s, {0}});
    QVERIFY(save(s));
    // order() gives something that can be tested and dereferenced; here it finds the order just
    // saved.
    QCOMPARE(FillSettings::read(m_ini).order(u"B"_s)->steps, QList<int>{0});
}

void TestFillSettings::lastFileNamesThatNeedQuotes_data()
{
    QTest::addColumn<QByteArray>("name");
    // File names that need quoting must come back byte for byte, including a byte that is not
    // valid UTF-8.
    QTest::newRow("blanks at both ends") << QByteArray("  spaced .xml ");
    QTest::newRow("quotes") << QByteArray("\"quoted\".xml");
    QTest::newRow("equals sign and semicolon") << QByteArray("a=b;c.xml");
    QTest::newRow("8-bit name") << QByteArray("caf\xe9.xml");
}

void TestFillSettings::lastFileNamesThatNeedQuotes()
{
    QFETCH(QByteArray, name);
    // Default settings with no file read first, so the last file name is the only value changed.
    FillSettings s;
    s.lastPadFile = name;
    QVERIFY(save(s));
    QCOMPARE(FillSettings::read(m_ini).lastPadFile, name);
}

// Runs without a GUI, as the settings need no window.
QTEST_GUILESS_MAIN(TestFillSettings)
#include "tst_fillsettings.moc"
