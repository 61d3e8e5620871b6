// SPDX-License-Identifier: MIT
#include "rules/placement.h"
#include "support/fakebarhost.h"
#include "settings/settings.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

// Registers TwipsRect with the meta-type system, so roundTrip_data can use it as a column type and
// roundTrip can QFETCH it.
Q_DECLARE_METATYPE(TwipsRect)

// Reading and writing Quillet.ini: a real file in a temporary folder, bars as plain
// rectangles (PAD bar 12000 x 255, clipboard text bar 8400 x 255, screen 19200 x 16200).
// Default places: PAD bar (3600, 15690), clipboard text bar (5400, 127.5).
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each test function, so every test starts with no settings file in
    // the folder.
    void init();

    void filePath();
    void noFileGivesDefaults();
    void readsEachRowWithItsDefault();
    void positionRows_data();
    void positionRows();
    void positionsAppliedRowByRow();
    void clipBarVisibleRow_data();
    void clipBarVisibleRow();
    void dockingRow_data();
    void dockingRow();
    void placeWhollyOffScreenGoesToDefault_data();
    void placeWhollyOffScreenGoesToDefault();

    void fileWrittenFromNothing();
    void saveKeepsWhatUsersAdded();
    void saveIsOneWriteOfSixRows();
    void saveToUnwritablePlaceIsHarmless();
    void roundTrip_data();
    void roundTrip();
    void tuckedBarsComeBackUntuckedAtHome();
    void utf16FileReadAndWrittenBack();
    void descriptionLanguage_data();
    void descriptionLanguage();
    void descriptionLanguageSavedInItsOwnSection();

private:
    // Replaces the whole file with exactly these bytes, so a test controls the encoding, the line
    // ends and the user lines that the code under test meets.
    void writeIni(const QByteArray &content) const;
    // Gives the file's raw bytes, or an empty array when it cannot be opened, e.g. after a save
    // that made nothing.
    QByteArray readIni() const;

    // One folder serves the test object's whole life; init removes only the file in it, not the
    // folder.
    QTemporaryDir m_dir;
    QString m_ini;
};

namespace {

// One read request as the settings code made it, recorded in call order by
// readsEachRowWithItsDefault.
struct ReadCall
{
    QByteArray section;
    QByteArray key;
    QByteArray defaultValue;
    // The room asked for the value; every row asks for 8. positionRows shows stored values cut to
    // seven characters.
    int size;
};

// Places both bars somewhere else than their default places, hidden, with captions
// that no rule sets, so that every row's effect shows.
void scramble(FakeBarHost &host)
{
    // Lefts 1 and 3 and tops 2 and 4 match no default and no stored value, so every row's effect
    // shows, e.g. "pad 100 2" in host.moves is a move that changed only the left.
    host.pad = {1, 2, 12000, 255};
    host.clip = {3, 4, 8400, 255};
    host.clipVisible = false;
    // "unset" is no caption, so a check on a caption shows whether the restore set one.
    host.clipStateCaption = QStringLiteral("unset");
    host.dockCaption = QStringLiteral("unset");
}

// Both bars shown at the places the expected files below hold.
void showBoth(FakeBarHost &host, double clipLeft = 5400)
{
    // The default places on the 19200 x 16200 screen, which the expected files write as 3600,
    // 15690, 5400 and 127.5.
    host.pad = {3600, 15690, 12000, 255};
    // clipLeft lets fileWrittenFromNothing store a negative left, -120, for the clipboard text
    // bar.
    host.clip = {clipLeft, 127.5, 8400, 255};
    host.clipVisible = true;
}

} // namespace

void TestSettings::init()
{
    // A temporary folder that could not be made stops each test here.
    QVERIFY(m_dir.isValid());
    m_ini = Settings::filePath(m_dir.path());
    // Without this, a file saved by one test would feed the next test's restore.
    QFile::remove(m_ini);
}

void TestSettings::writeIni(const QByteArray &content) const
{
    QFile file(m_ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray TestSettings::readIni() const
{
    QFile file(m_ini);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void TestSettings::filePath()
{
    QCOMPARE(Settings::filePath(QStringLiteral("/opt/quillet")),
             QStringLiteral("/opt/quillet/Quillet.ini"));
}

void TestSettings::noFileGivesDefaults()
{
    FakeBarHost host;
    scramble(host);
    BarPlacement placement(host);
    // Set to the opposite of the default, so the check below shows that a missing file turns
    // docking off rather than leaving it alone.
    placement.state.DockForms = true;

    // Without a profile argument the real file reader is used; with no file, every row falls back
    // to its default.
    Settings::RestoreSettings(placement, m_ini);

    QCOMPARE(host.pad, (TwipsRect{3600, 15690, 12000, 255}));
    QCOMPARE(host.clip, (TwipsRect{5400, 127.5, 8400, 255}));
    QVERIFY(host.clipVisible);
    // The bar is shown, so its caption offers to hide it.
    QCOMPARE(host.clipStateCaption, Captions::HideClipboardText);
    QVERIFY(!placement.state.DockForms);
    QCOMPARE(host.dockCaption, Captions::DockBars);
    // Reading never makes the file.
    QVERIFY(!QFile::exists(m_ini));
}

void TestSettings::readsEachRowWithItsDefault()
{
    FakeBarHost host;
    // One twip wider than the usual screen: the expected default lefts follow the width, matching
    // a bar centred across it, (19201 − 12000) / 2 = 3600.5 and (19201 − 8400) / 2 = 5400.5, while
    // the tops stay as on the usual screen.
    host.screen = {19201, 16200};
    BarPlacement placement(host);
    QList<ReadCall> calls;
    Settings::ProfileAccess profile;
    // Records each request and hands back the default it was given, as a reader does for a missing
    // key.
    profile.read = [&calls](const QByteArray &section, const QByteArray &key,
                            const QByteArray &defaultValue, int size, const QString &) {
        calls.append({section, key, defaultValue, size});
        return defaultValue;
    };
    // Stub writer that reports failure if it is called.
    profile.write = [](const QList<ProfileValue> &, const QString &, QString *) { return false; };

    // The third argument puts the recorder in place of the file, so m_ini is never opened.
    Settings::RestoreSettings(placement, m_ini, profile);

    // Six reads in a fixed order: the PAD bar's left then top, the clipboard text bar's left then
    // top, visibility, docking. The visibility default "-1" means shown and the docking default is
    // "False".
    const QList<ReadCall> expected{
        {"Position Left", "LocalPadsForm", "3600.5", 8},
        {"Position Top", "LocalPadsForm", "15690", 8},
        {"Position Left", "ClipboardTextForm", "5400.5", 8},
        {"Position Top", "ClipboardTextForm", "127.5", 8},
        {"Form Status", "ClipboardTextFormVisible", "-1", 8},
        {"Docking Status", "DockForms", "False", 8},
    };
    QCOMPARE(calls.size(), expected.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].section, expected[i].section);
        QCOMPARE(calls[i].key, expected[i].key);
        QCOMPARE(calls[i].defaultValue, expected[i].defaultValue);
        QCOMPARE(calls[i].size, expected[i].size);
    }
    // The defaults the recorder returned are applied like stored values.
    QCOMPARE(host.pad, (TwipsRect{3600.5, 15690, 12000, 255}));
    QCOMPARE(host.clip, (TwipsRect{5400.5, 127.5, 8400, 255}));
}

void TestSettings::positionRows_data()
{
    // Index into rows[] below and into place[] in positionRows.
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<double>("expected");

    struct Row
    {
        const char *name;
        const char *section;
        const char *key;
    };
    // Each of the four position rows gets every value case, 4 x 12 = 48 data rows.
    const Row rows[] = {{"PAD left", "Position Left", "LocalPadsForm"},
                        {"PAD top", "Position Top", "LocalPadsForm"},
                        {"clip left", "Position Left", "ClipboardTextForm"},
                        {"clip top", "Position Top", "ClipboardTextForm"}};
    // Stored text and the number it must read as. "&H10" is hexadecimal 16 and "&O17" octal 15;
    // the quotes are dropped and inner blanks skipped, so "\" 1 2 0\"" reads 120; reading stops at
    // the first character outside a number ("250px" gives 250, "left" 0). An empty value reads 0,
    // not the default.
    const struct
    {
        const char *name;
        QByteArray value;
        double expected;
    } values[] = {
        {"empty reads 0", "", 0},
        {"whole", "795", 795},
        {"negative", "-120", -120},
        {"fraction", "127.5", 127.5},
        {"cut to 7 characters", "-123.456", -123.45},
        {"long digits cut", "0001234567", 1234},
        {"hexadecimal", "&H10", 16},
        {"octal", "&O17", 15},
        {"blanks inside", "\" 1 2 0\"", 120},
        {"exponent", "1.5E3", 1500},
        {"trailing text", "250px", 250},
        {"no number", "left", 0},
    };
    for (int r = 0; r < 4; ++r) {
        for (const auto &v : values) {
            // Each file holds just one key, so the other three coordinates come from their
            // defaults.
            const QByteArray content =
                QByteArray("[") + rows[r].section + "]\n" + rows[r].key + "=" + v.value + "\n";
            QTest::addRow("%s, %s", rows[r].name, v.name) << r << content << v.expected;
        }
    }
}

void TestSettings::positionRows()
{
    QFETCH(int, row);
    QFETCH(QByteArray, stored);
    QFETCH(double, expected);

    writeIni(stored);
    FakeBarHost host;
    scramble(host);
    BarPlacement placement(host);
    Settings::RestoreSettings(placement, m_ini);

    // The stored coordinate, and the default for the three others.
    double place[4] = {3600, 15690, 5400, 127.5};
    // Only the coordinate under test changes, e.g. row 0 with "-120" expects the PAD bar at (-120,
    // 15690).
    place[row] = expected;
    QCOMPARE(host.pad, (TwipsRect{place[0], place[1], 12000, 255}));
    QCOMPARE(host.clip, (TwipsRect{place[2], place[3], 8400, 255}));
}

void TestSettings::positionsAppliedRowByRow()
{
    // All four position rows, with values unlike the scrambled places and the defaults.
    writeIni("[Position Left]\nLocalPadsForm=100\nClipboardTextForm=300\n"
             "[Position Top]\nLocalPadsForm=200\nClipboardTextForm=400\n");
    FakeBarHost host;
    scramble(host);
    BarPlacement placement(host);
    Settings::RestoreSettings(placement, m_ini);

    // Each row moves its bar as soon as it is read: the left row puts the PAD bar at 100 while its
    // top is still the scrambled 2, then the top row brings it to 200; the clipboard text bar
    // follows the same way.
    QCOMPARE(host.moves,
             (QStringList{QStringLiteral("pad 100 2"), QStringLiteral("pad 100 200"),
                          QStringLiteral("clip 300 4"), QStringLiteral("clip 300 400")}));
}

void TestSettings::clipBarVisibleRow_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("visible");

    // No Form Status row at all: the default "-1" applies and the bar is shown.
    QTest::newRow("key missing") << QByteArray() << true;
    QTest::newRow("True") << QByteArray("ClipboardTextFormVisible=True") << true;
    QTest::newRow("False") << QByteArray("ClipboardTextFormVisible=False") << false;
    // Words are matched in any case; 0 hides, while 1 and -1 show.
    QTest::newRow("fALSE") << QByteArray("ClipboardTextFormVisible=fALSE") << false;
    QTest::newRow("0") << QByteArray("ClipboardTextFormVisible=0") << false;
    QTest::newRow("1") << QByteArray("ClipboardTextFormVisible=1") << true;
    QTest::newRow("-1") << QByteArray("ClipboardTextFormVisible=-1") << true;
    // Text that is neither True, False nor a number, or nothing at all, leaves the default.
    QTest::newRow("yes: default") << QByteArray("ClipboardTextFormVisible=yes") << true;
    QTest::newRow("empty: default") << QByteArray("ClipboardTextFormVisible=") << true;
}

void TestSettings::clipBarVisibleRow()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, visible);

    writeIni("[Form Status]\n" + stored + "\n");
    FakeBarHost host;
    scramble(host);
    // Starts from the opposite visibility, so every data row has to set it.
    host.clipVisible = !visible;
    BarPlacement placement(host);
    Settings::RestoreSettings(placement, m_ini);

    QCOMPARE(host.clipVisible, visible);
    // The caption names the opposite of the current state: hiding when shown, showing when hidden.
    QCOMPARE(host.clipStateCaption,
             visible ? Captions::HideClipboardText : Captions::ShowClipboardText);
    // Hidden or shown, it stands at its place.
    QCOMPARE(host.clip, (TwipsRect{5400, 127.5, 8400, 255}));
}

void TestSettings::dockingRow_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("docked");

    QTest::newRow("True") << QByteArray("True") << true;
    // Lower case and 1 dock as well; "yes" and an empty value keep the default False.
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("False") << QByteArray("False") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("yes: default") << QByteArray("yes") << false;
    QTest::newRow("empty: default") << QByteArray("") << false;
}

void TestSettings::dockingRow()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, docked);

    writeIni("[Position Left]\nLocalPadsForm=2000\nClipboardTextForm=700\n"
             "[Position Top]\nLocalPadsForm=9000\nClipboardTextForm=800\n"
             "[Docking Status]\nDockForms=" +
             stored + "\n");
    FakeBarHost host;
    scramble(host);
    BarPlacement placement(host);
    // Opposite of the expected value, so the check shows the row set it.
    placement.state.DockForms = !docked;
    Settings::RestoreSettings(placement, m_ini);

    QCOMPARE(placement.state.DockForms, docked);
    QCOMPARE(host.pad, (TwipsRect{2000, 9000, 12000, 255}));
    if (docked) {
        // At the dock place beside the PAD bar, whatever place was stored for it.
        QCOMPARE(host.dockCaption, Captions::SeparateBars);
        // The stored 700, 800 is ignored when docked. The expected numbers put the bar 1800 twips
        // right of the PAD bar's left and one bar height above its top: 2000 + 1800 = 3800, 9000 −
        // 255 = 8745.
        QCOMPARE(host.clip, (TwipsRect{3800, 8745, 8400, 255}));
    } else {
        QCOMPARE(host.dockCaption, Captions::DockBars);
        QCOMPARE(host.clip, (TwipsRect{700, 800, 8400, 255}));
    }
}

void TestSettings::placeWhollyOffScreenGoesToDefault_data()
{
    QTest::addColumn<bool>("padBar");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("top");
    QTest::addColumn<bool>("secondScreen");
    QTest::addColumn<bool>("kept");

    // Every case runs for both bars, each with its own width.
    for (const bool padBar : {true, false}) {
        const char *bar = padBar ? "PAD" : "clip";
        const double width = padBar ? 12000 : 8400;
        // A place is kept while any part of the bar overlaps a screen: at left −width the right
        // edge meets x = 0 and nothing overlaps, at 1 − width one twip does. The same holds at the
        // right (19200 against 19199), the top (−255 against −254, the bars being 255 high) and
        // the bottom (16200).
        QTest::addRow("%s right edge at screen's left", bar)
            << padBar << -width << 5000.0 << false << false;
        QTest::addRow("%s one twip in at the left", bar)
            << padBar << 1 - width << 5000.0 << false << true;
        QTest::addRow("%s at screen's right edge", bar)
            << padBar << 19200.0 << 5000.0 << false << false;
        QTest::addRow("%s one twip in at the right", bar)
            << padBar << 19199.0 << 5000.0 << false << true;
        QTest::addRow("%s above the screen", bar) << padBar << 100.0 << -255.0 << false << false;
        QTest::addRow("%s one twip in at the top", bar)
            << padBar << 100.0 << -254.0 << false << true;
        QTest::addRow("%s below the screen", bar) << padBar << 100.0 << 16200.0 << false << false;
        // 25000 lies beyond the single 19200-wide screen and falls back; with a second screen from
        // 19200 to 38400 the same place is kept, and 38400 is just outside again.
        QTest::addRow("%s on a removed monitor", bar)
            << padBar << 25000.0 << 5000.0 << false << false;
        QTest::addRow("%s on the second monitor", bar)
            << padBar << 25000.0 << 5000.0 << true << true;
        QTest::addRow("%s beyond the second monitor", bar)
            << padBar << 38400.0 << 5000.0 << true << false;
        QTest::addRow("%s far off", bar) << padBar << 9e37 << -9e37 << false << false;
    }
}

void TestSettings::placeWhollyOffScreenGoesToDefault()
{
    QFETCH(bool, padBar);
    QFETCH(double, left);
    QFETCH(double, top);
    QFETCH(bool, secondScreen);
    QFETCH(bool, kept);

    const QByteArray key = padBar ? "LocalPadsForm" : "ClipboardTextForm";
    // Seven significant digits in 'g' form give short texts such as "-12000", "19199" or "9e+37",
    // all within the seven characters a row is read with.
    writeIni("[Position Left]\n" + key + "=" + QByteArray::number(left, 'g', 7) +
             "\n[Position Top]\n" + key + "=" + QByteArray::number(top, 'g', 7) + "\n");
    FakeBarHost host;
    scramble(host);
    if (secondScreen)
        host.screenRects.append(QRectF(19200, 0, 19200, 16200));
    BarPlacement placement(host);
    Settings::RestoreSettings(placement, m_ini);

    const TwipsRect defaultPad{3600, 15690, 12000, 255};
    const TwipsRect defaultClip{5400, 127.5, 8400, 255};
    // The other bar has no stored rows, so it stands at its default whatever happens to the bar
    // under test.
    if (padBar) {
        QCOMPARE(host.pad, (kept ? TwipsRect{left, top, 12000, 255} : defaultPad));
        QCOMPARE(host.clip, defaultClip);
    } else {
        QCOMPARE(host.clip, (kept ? TwipsRect{left, top, 8400, 255} : defaultClip));
        QCOMPARE(host.pad, defaultPad);
    }
}

void TestSettings::fileWrittenFromNothing()
{
    FakeBarHost host;
    showBoth(host, -120);
    BarPlacement placement(host);

    // With no file, the save makes one: four sections in this fixed order, each key under its
    // section, "\n" line ends, booleans written as True and False.
    Settings::SaveSettings(placement, m_ini);
    QCOMPARE(readIni(), QByteArray("[Position Left]\n"
                                   "LocalPadsForm=3600\n"
                                   "ClipboardTextForm=-120\n"
                                   "[Position Top]\n"
                                   "LocalPadsForm=15690\n"
                                   "ClipboardTextForm=127.5\n"
                                   "[Form Status]\n"
                                   "ClipboardTextFormVisible=True\n"
                                   "[Docking Status]\n"
                                   "DockForms=False\n"));

    // Single precision, at most 7 significant digits.
    host.pad.left = 1234.5678;
    host.clipVisible = false;
    placement.state.DockForms = true;
    // The second save overwrites the values in the file the first one made, adding or moving no
    // line.
    Settings::SaveSettings(placement, m_ini);
    QCOMPARE(readIni(), QByteArray("[Position Left]\n"
                                   "LocalPadsForm=1234.568\n"
                                   "ClipboardTextForm=-120\n"
                                   "[Position Top]\n"
                                   "LocalPadsForm=15690\n"
                                   "ClipboardTextForm=127.5\n"
                                   "[Form Status]\n"
                                   "ClipboardTextFormVisible=False\n"
                                   "[Docking Status]\n"
                                   "DockForms=True\n"));
}

void TestSettings::saveKeepsWhatUsersAdded()
{
    const QByteArray before = "; my notes about Quillet\r\n"
                              "[Mine]\r\n"
                              "  Colour = \"deep blue\"  \r\n"
                              "\r\n"
                              "[position left]\r\n"
                              "LocalPadsForm=1\r\n"
                              "; the clipboard bar goes here\r\n"
                              "Other=keep me\r\n"
                              "[Docking Status]\r\n"
                              "DockForms=True\r\n"
                              "[Last]\r\n"
                              "x=y";
    // User lines, an unknown section, a section name in other case, a user key inside a settings
    // section, CRLF line ends and a last line without one.
    writeIni(before);
    FakeBarHost host;
    showBoth(host);
    BarPlacement placement(host);

    Settings::SaveSettings(placement, m_ini);
    // Comments and the unknown section keep every byte; "[position left]" is matched despite its
    // case and its key is changed in place; the missing ClipboardTextForm goes at the end of that
    // section, after the user's lines; DockForms is overwritten; the two missing sections go at
    // the file's end; new lines use CRLF and "x=y" gains one.
    QCOMPARE(readIni(), QByteArray("; my notes about Quillet\r\n"
                                   "[Mine]\r\n"
                                   "  Colour = \"deep blue\"  \r\n"
                                   "\r\n"
                                   "[position left]\r\n"
                                   "LocalPadsForm=3600\r\n"
                                   "; the clipboard bar goes here\r\n"
                                   "Other=keep me\r\n"
                                   "ClipboardTextForm=5400\r\n"
                                   "[Docking Status]\r\n"
                                   "DockForms=False\r\n"
                                   "[Last]\r\n"
                                   "x=y\r\n"
                                   "[Position Top]\r\n"
                                   "LocalPadsForm=15690\r\n"
                                   "ClipboardTextForm=127.5\r\n"
                                   "[Form Status]\r\n"
                                   "ClipboardTextFormVisible=True\r\n"));
}

void TestSettings::saveIsOneWriteOfSixRows()
{
    FakeBarHost host;
    showBoth(host);
    BarPlacement placement(host);
    placement.state.DockForms = true;

    // The six rows go to the file in one write, in order. A failed write is logged, not
    // shown, and leaves the rest to the caller.
    QList<QList<ProfileValue>> writes;
    QStringList paths;
    Settings::ProfileAccess profile;
    profile.read = [](const QByteArray &, const QByteArray &, const QByteArray &defaultValue, int,
                      const QString &) { return defaultValue; };
    // Records the call and fails with an error text, the way a failing write reports it.
    profile.write = [&](const QList<ProfileValue> &values, const QString &path, QString *error) {
        writes << values;
        paths << path;
        *error = QStringLiteral("disk full");
        return false;
    };
    // Turns warnings of the quillet.settings category on, so the expected message is really
    // emitted.
    QLoggingCategory::setFilterRules(QStringLiteral("quillet.settings.warning=true"));
    // The test fails unless exactly this message, the path and then the writer's error, is logged
    // during the save.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("could not save the settings to ") + m_ini +
                                    QStringLiteral(" - disk full")));
    const bool saved = Settings::SaveSettings(placement, m_ini, profile);
    // Clears the rule set above before the next test.
    QLoggingCategory::setFilterRules(QString());

    // The writer's failure becomes the save's result.
    QVERIFY(!saved);
    QCOMPARE(paths, QStringList{m_ini});
    // One write in the same row order as the reads, though a file written from nothing groups the
    // rows by section.
    const QList<ProfileValue> expected{
        {"Position Left", "LocalPadsForm", "3600"},
        {"Position Top", "LocalPadsForm", "15690"},
        {"Position Left", "ClipboardTextForm", "5400"},
        {"Position Top", "ClipboardTextForm", "127.5"},
        {"Form Status", "ClipboardTextFormVisible", "True"},
        {"Docking Status", "DockForms", "True"},
    };
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(writes[0][i].section, expected[i].section);
        QCOMPARE(writes[0][i].key, expected[i].key);
        QCOMPARE(writes[0][i].value, expected[i].value);
    }
    // Settings::rows yields the same list without writing; descriptionLanguageSavedInItsOwnSection
    // joins it with the language rows.
    QCOMPARE(Settings::rows(placement), expected);
}

void TestSettings::saveToUnwritablePlaceIsHarmless()
{
    // A path below a regular file cannot be written, even by root.
    writeIni("[Mine]\nx=1\n");
    // A path inside a regular file, which no one can create.
    const QString below = m_ini + QStringLiteral("/Quillet.ini");
    FakeBarHost host;
    BarPlacement placement(host);
    QVERIFY(!Settings::SaveSettings(placement, below));
    // The existing file is left exactly as it was.
    QCOMPARE(readIni(), QByteArray("[Mine]\nx=1\n"));
    // Saving moves no bar: the PAD bar stays at (0, 0), as the host was made.
    QCOMPARE(host.pad, (TwipsRect{0, 0, 12000, 255}));
}

void TestSettings::roundTrip_data()
{
    QTest::addColumn<TwipsRect>("pad");
    QTest::addColumn<TwipsRect>("clip");
    QTest::addColumn<bool>("visible");

    // Partly off screen still overlaps: the PAD bar at −11000 keeps 1000 twips on screen and the
    // clipboard text bar at top 16100 keeps 100.
    QTest::newRow("defaults") << TwipsRect{3600, 15690, 12000, 255}
                              << TwipsRect{5400, 127.5, 8400, 255} << true;
    // Halves survive the seven-character reads: "15944.5" is exactly seven characters.
    QTest::newRow("edges and halves")
        << TwipsRect{-120, 0.5, 12000, 255} << TwipsRect{19000, 15944.5, 8400, 255} << false;
    QTest::newRow("partly off screen")
        << TwipsRect{-11000, -200, 12000, 255} << TwipsRect{18000, 16100, 8400, 255} << true;
}

void TestSettings::roundTrip()
{
    QFETCH(TwipsRect, pad);
    QFETCH(TwipsRect, clip);
    QFETCH(bool, visible);

    FakeBarHost saved;
    saved.pad = pad;
    saved.clip = clip;
    saved.clipVisible = visible;
    BarPlacement savedPlacement(saved);
    // No profile, so the real file in m_dir is written and then read below.
    Settings::SaveSettings(savedPlacement, m_ini);

    FakeBarHost restored;
    scramble(restored);
    // Opposite visibility and scrambled places, so every value has to come from the file.
    restored.clipVisible = !visible;
    BarPlacement restoredPlacement(restored);
    Settings::RestoreSettings(restoredPlacement, m_ini);
    QCOMPARE(restored.pad, pad);
    QCOMPARE(restored.clip, clip);
    QCOMPARE(restored.clipVisible, visible);
    // Nothing docked savedPlacement, so the file holds False.
    QVERIFY(!restoredPlacement.state.DockForms);
}

void TestSettings::tuckedBarsComeBackUntuckedAtHome()
{
    FakeBarHost saved;
    saved.pad = {3601.5, 9000, 12000, 255};
    saved.clip = {100.5, 300, 8400, 255};
    saved.clipVisible = true;
    BarPlacement savedPlacement(saved);
    // Each double click tucks its bar left, leaving 255 twips on screen: 255 − 12000 = −11745 and
    // 255 − 8400 = −8145.
    savedPlacement.padDoubleClick();
    savedPlacement.clipDoubleClick();
    QCOMPARE(saved.pad.left, -11745.0);
    QCOMPARE(saved.clip.left, -8145.0);
    Settings::SaveSettings(savedPlacement, m_ini);
    // The file holds the home places, not the tucked ones, as whole twips: 3601.5 becomes 3602 and
    // 100.5 becomes 100, ties going to the even number.
    QVERIFY(readIni().startsWith("[Position Left]\nLocalPadsForm=3602\nClipboardTextForm=100\n"));

    FakeBarHost restored;
    scramble(restored);
    BarPlacement restoredPlacement(restored);
    Settings::RestoreSettings(restoredPlacement, m_ini);
    // The restore puts both bars at those home places and leaves neither tucked.
    QCOMPARE(restored.pad, (TwipsRect{3602, 9000, 12000, 255}));
    QCOMPARE(restored.clip, (TwipsRect{100, 300, 8400, 255}));
    QVERIFY(!restoredPlacement.state.LocalPadsTucked);
    QVERIFY(!restoredPlacement.state.ClipboardTextTucked);

    // Tucked while docked, the clipboard text bar was wholly off screen beside the PAD
    // bar; it comes back docked beside the PAD bar at home.
    FakeBarHost docked;
    docked.pad = {4000, 9000, 12000, 255};
    BarPlacement dockedPlacement(docked);
    // Docked first, so tucking the PAD bar carries the clipboard text bar off screen as well, as
    // the next check shows.
    dockedPlacement.toggleDock();
    dockedPlacement.padDoubleClick();
    QVERIFY(docked.clip.left + docked.clip.width < 0);
    Settings::SaveSettings(dockedPlacement, m_ini);

    FakeBarHost again;
    scramble(again);
    BarPlacement againPlacement(again);
    Settings::RestoreSettings(againPlacement, m_ini);
    QVERIFY(againPlacement.state.DockForms);
    QCOMPARE(again.pad, (TwipsRect{4000, 9000, 12000, 255}));
    // Docking is restored, so the bar comes back beside the PAD bar's home: 4000 + 1800 = 5800,
    // 9000 − 255 = 8745.
    QCOMPARE(again.clip, (TwipsRect{5800, 8745, 8400, 255}));
}

// A Quillet.ini that Windows keeps in UTF-16: its places are read, and a save writes them
// back in UTF-16 in place, keeping the user's lines.
void TestSettings::utf16FileReadAndWrittenBack()
{
    // Little-endian UTF-16 with the byte-order mark FF FE, each character as its low byte then its
    // high byte; every character used here fits one 16-bit unit.
    const auto inUtf16 = [](const QString &text) {
        QByteArray bytes("\xff\xfe");
        for (const QChar c : text)
            bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        return bytes;
    };
    // The en dash puts a character outside ASCII in the user's comment line, which the save must
    // keep.
    const QString before = QStringLiteral(
        "; Quillet \u2013 mine\r\n[Position Left]\r\nLocalPadsForm=1500\r\n"
        "ClipboardTextForm=3000\r\n[Position Top]\r\nLocalPadsForm=4500\r\n"
        "ClipboardTextForm=600\r\n[Form Status]\r\nClipboardTextFormVisible=False\r\n"
        "[Docking Status]\r\nDockForms=False\r\n");
    writeIni(inUtf16(before));
    FakeBarHost host;
    scramble(host);
    BarPlacement placement(host);
    Settings::RestoreSettings(placement, m_ini);
    QCOMPARE(host.pad, (TwipsRect{1500, 4500, 12000, 255}));
    QCOMPARE(host.clip, (TwipsRect{3000, 600, 8400, 255}));
    QVERIFY(!host.clipVisible);

    host.pad.left = 795;
    QVERIFY(Settings::SaveSettings(placement, m_ini));
    QString after = before;
    after.replace(QStringLiteral("LocalPadsForm=1500"), QStringLiteral("LocalPadsForm=795"));
    // Only the changed value differs; the mark, the comment and the CRLF line ends come back
    // unchanged.
    QCOMPARE(readIni(), inUtf16(after));
}

void TestSettings::descriptionLanguage_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected");

    // No file and no Descriptions section both give a null string.
    QTest::newRow("no file") << QByteArray() << QString();
    QTest::newRow("no section") << QByteArray("[Docking Status]\nDockForms=True\n") << QString();
    QTest::newRow("German") << QByteArray("[Descriptions]\nLanguage=German\n") << u"German"_qs;
    // Section and key are matched in any case, and the blanks around key and value are dropped.
    QTest::newRow("section and key in any case, blanks")
        << QByteArray("[descriptions]\r\n  LANGUAGE =  German \r\n") << u"German"_qs;
    // An empty value gives the same null string as a missing one.
    QTest::newRow("empty value") << QByteArray("[Descriptions]\nLanguage=\n") << QString();
    // Longer than the seven characters of the six rows.
    QTest::newRow("long name") << QByteArray("[Descriptions]\nLanguage=ChineseTraditional\n")
                               << u"ChineseTraditional"_qs;
    // The bytes are decoded as UTF-8.
    QTest::newRow("UTF-8 name") << QByteArray("[Descriptions]\nLanguage=Fran\xC3\xA7"
                                              "ais\n")
                                << QStringLiteral(u"Fran\u00E7ais");
}

void TestSettings::descriptionLanguage()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    // An empty ini stands for no file: init has already removed it.
    if (!ini.isEmpty())
        writeIni(ini);
    QCOMPARE(Settings::ReadDescriptionLanguage(m_ini), expected);
}

void TestSettings::descriptionLanguageSavedInItsOwnSection()
{
    FakeBarHost host;
    showBoth(host);
    BarPlacement placement(host);
    const QByteArray sixRows = "[Position Left]\n"
                               "LocalPadsForm=3600\n"
                               "ClipboardTextForm=5400\n"
                               "[Position Top]\n"
                               "LocalPadsForm=15690\n"
                               "ClipboardTextForm=127.5\n"
                               "[Form Status]\n"
                               "ClipboardTextFormVisible=True\n"
                               "[Docking Status]\n"
                               "DockForms=False\n";

    // Nothing chosen: the six rows alone, as before.
    QCOMPARE(Settings::descriptionRows(QString()), QList<ProfileValue>());
    // An empty name adds no row, so the file equals the six rows written from nothing.
    QVERIFY(Settings::writeRows(Settings::rows(placement) + Settings::descriptionRows({}), m_ini));
    QCOMPARE(readIni(), sixRows);

    // A chosen language adds its own Descriptions section with one Language row after the six
    // rows, and ReadDescriptionLanguage reads it back.
    QVERIFY(Settings::writeRows(Settings::rows(placement) + Settings::descriptionRows(u"German"_qs),
                                m_ini));
    QCOMPARE(readIni(), sixRows + "[Descriptions]\nLanguage=German\n");
    QCOMPARE(Settings::ReadDescriptionLanguage(m_ini), u"German"_qs);

    // Another choice replaces the value in place.
    QVERIFY(Settings::writeRows(
        Settings::rows(placement) + Settings::descriptionRows(u"English"_qs), m_ini));
    // The new value replaces the old one in the same section; no second section is added.
    QCOMPARE(readIni(), sixRows + "[Descriptions]\nLanguage=English\n");
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
