// SPDX-License-Identifier: MIT
// The "fields" answer: every field the extension maps, decoded as a form receives it, in the
// description language chosen on the bar, with its form length, limit and findings; and the
// answer from the settings when Quillet is not running.
#include "host/hostfields.h"
#include "host/nativehost.h"
#include "pad/padfields.h"
#include "support/testfiles.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The fixture's name does two jobs: reply() is given it as the file name it must echo, and
// settings() writes the fixture under it so that LastLoaded="Alpha Tool.xml" finds it in the PADs
// folder.
const QString FixtureName = u"Alpha Tool.xml"_s;

QByteArray fixture()
{
    return readTestData(u"host/"_s + FixtureName);
}

// Searches the answer's "fields" array by id and returns an empty object when no field has that
// id, so a missing field reads back as an undefined value and an empty string.
QJsonObject fieldById(const QJsonObject &answer, const QString &id)
{
    for (const QJsonValue &field : answer.value(u"fields"_s).toArray())
        if (field[u"id"_s].toString() == id)
            return field.toObject();
    return {};
}

// A failed check here returns from this helper only; the test is still marked failed, but its
// caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestHostFields : public QObject
{
    Q_OBJECT

private slots:
    // The ids in the answer must match HostFields::fieldIds() entry for entry and in order, with
    // 26 of them, the first and last fixed and Program_Release among them.
    void everyMappedFieldOnceInOrder()
    {
        PadFields pad;
        pad.setPadText(fixture());
        const QJsonObject answer = HostFields::reply(pad, FixtureName);
        QCOMPARE(answer.value(u"ok"_s), QJsonValue(true));
        QCOMPARE(answer.value(u"file"_s).toString(), FixtureName);
        QStringList ids;
        for (const QJsonValue &field : answer.value(u"fields"_s).toArray())
            ids.append(field[u"id"_s].toString());
        QCOMPARE(ids, HostFields::fieldIds());
        QCOMPARE(ids.size(), 26);
        QCOMPARE(ids.first(), u"Company_Name"_s);
        QVERIFY(ids.contains(u"Program_Release"_s));
        QCOMPARE(ids.last(), u"Program_Cost_Dollars"_s);
    }

    // Each row gives the language chosen on the bar, a field id, its button label (null when the
    // field has none), the decoded value, its form length and its limit (null when it has none).
    void values_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonValue>("button");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("formLength");
        QTest::addColumn<QJsonValue>("limit");
        const QString en = u"English"_s;
        const QString de = u"German"_s;
        QTest::newRow("entity") << en << u"Company_Name"_s << QJsonValue(u"Auth"_s)
                                << u"Quillet & Co"_s << 12 << QJsonValue(40);
        QTest::newRow("character references")
            << en << u"Program_Name"_s << QJsonValue(u"Title"_s) << u"Alpha \u201cTool\u201d"_s
            << 12 << QJsonValue(40);
        QTest::newRow("release date as the Date button copies it")
            << en << u"Program_Release"_s << QJsonValue(u"Date"_s) << u"07/04/2026"_s << 10
            << QJsonValue();
        QTest::newRow("CDATA, English") << en << u"Char_Desc_80"_s << QJsonValue(u"80"_s)
                                        << u"Alpha <b>tools</b> & more"_s << 25 << QJsonValue(80);
        QTest::newRow("CDATA keeps an escape as written, German")
            << de << u"Char_Desc_80"_s << QJsonValue(u"80"_s)
            << u"Alpha-Werkzeuge <b>&amp;</b> mehr"_s << 33 << QJsonValue(80);
        QTest::newRow("German, an emoji counts twice")
            << de << u"Char_Desc_45"_s << QJsonValue(u"45"_s)
            << u"Ein Werkzeug \U0001F600 f\u00fcr alle"_s << 24 << QJsonValue(45);
        QTest::newRow("German, CR LF counts once")
            << de << u"Char_Desc_250"_s << QJsonValue(u"250"_s) << u"Zeile eins\r\nZeile zwei"_s
            << 21 << QJsonValue(250);
        QTest::newRow("German keywords") << de << u"Keywords"_s << QJsonValue(u"Key"_s)
                                         << u"Alpha, Werkzeug"_s << 15 << QJsonValue();
        QTest::newRow("escaped in an address")
            << en << u"Primary_Download_URL"_s << QJsonValue(u"Pri"_s)
            << u"https://alpha.example.org/get?a=1&b=2"_s << 37 << QJsonValue();
        QTest::newRow("missing field") << en << u"Secondary_Download_URL"_s << QJsonValue(u"Sec"_s)
                                       << QString() << 0 << QJsonValue();
        QTest::newRow("no button, decoded")
            << en << u"Program_Category_Class"_s << QJsonValue()
            << u"Utilities::Text&Document Editors"_s << 32 << QJsonValue();
        QTest::newRow("no button")
            << de << u"Program_Cost_Dollars"_s << QJsonValue() << u"19.95"_s << 5 << QJsonValue();
    }

    void values()
    {
        QFETCH(QString, language);
        QFETCH(QString, id);
        QFETCH(QJsonValue, button);
        QFETCH(QString, value);
        QFETCH(int, formLength);
        QFETCH(QJsonValue, limit);
        PadFields pad;
        pad.setLanguage(language);
        pad.setPadText(fixture());
        // The answer reports the language that was set on the PadFields it was built from.
        const QJsonObject answer = HostFields::reply(pad, FixtureName);
        QCOMPARE(answer.value(u"language"_s).toString(), language);
        const QJsonObject field = fieldById(answer, id);
        QCOMPARE(field.value(u"button"_s), button);
        QCOMPARE(field.value(u"value"_s).toString(), value);
        QCOMPARE(field.value(u"formLength"_s).toInt(), formLength);
        QCOMPARE(field.value(u"limit"_s), limit);
        // The findings are an array even for a field that has none.
        QVERIFY(field.value(u"findings"_s).isArray());
    }

    // The findings are the PAD checks' sentences of that field, as the bar's tooltip has them.
    void findings()
    {
        PadFields pad;
        pad.setPadText(fixture());
        const QJsonObject answer = HostFields::reply(pad, FixtureName);
        const QJsonArray version = fieldById(answer, u"Program_Version"_s)[u"findings"_s].toArray();
        QCOMPARE(version.size(), 1);
        QVERIFY2(version.at(0).toString().startsWith(u"Version: "_s),
                 qPrintable(version.at(0).toString()));
        QCOMPARE(fieldById(answer, u"Program_Name"_s)[u"findings"_s].toArray(), QJsonArray());
    }

    // With no description languages in the file, the language is an empty string rather than
    // absent, and the field is still decoded.
    void fileWithoutLanguages()
    {
        PadFields pad;
        pad.setPadText("<XML_DIZ_INFO><Program_Name>A</Program_Name></XML_DIZ_INFO>");
        const QJsonObject answer = HostFields::reply(pad, u"a.xml"_s);
        QCOMPARE(answer.value(u"language"_s), QJsonValue(QString()));
        QCOMPARE(fieldById(answer, u"Program_Name"_s)[u"value"_s].toString(), u"A"_s);
    }

    void settings_data()
    {
        // An empty ini means no Quillet.ini is written at all; ok says whether a file is expected
        // to load.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("language");
        QTest::newRow("last file, German chosen")
            << QByteArray("[Descriptions]\nLanguage=german\n[PAD File]\nLastLoaded=\"Alpha "
                          "Tool.xml\"\n")
            << true << u"German"_s;
        QTest::newRow("last file, no language chosen")
            << QByteArray("[PAD File]\nLastLoaded=\"Alpha Tool.xml\"\n") << true << u"English"_s;
        QTest::newRow("no last file")
            << QByteArray("[Fill]\nPasteOnClick=True\n") << false << QString();
        QTest::newRow("no Quillet.ini") << QByteArray() << false << QString();
        // LastLoaded names a file that is not in the PADs folder, and the answer is the same
        // refusal as with nothing loaded.
        QTest::newRow("last file gone")
            << QByteArray("[PAD File]\nLastLoaded=\"Gone.xml\"\n") << false << QString();
    }

    // Quillet not running: the file it last loaded, read-only, in the language chosen there,
    // and a notice saying so; nothing loaded is the refusal of the contract.
    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, ok);
        QFETCH(QString, language);
        QTemporaryDir dir;
        const QString pads = dir.filePath(u"Local PADs"_s);
        QVERIFY(QDir().mkpath(pads));
        writeFile(pads + u'/' + FixtureName, fixture());
        const QString iniPath = dir.filePath(u"Quillet.ini"_s);
        if (!ini.isEmpty())
            writeFile(iniPath, ini);
        // The bytes as written, kept so that the read-only rule can be checked after the call.
        const QByteArray before = ini.isEmpty() ? QByteArray() : readTestFile(iniPath);

        // The ini path and the PADs folder are both passed in, so nothing outside this temporary
        // folder is read.
        const QJsonObject answer = NativeHost::fieldsFromSettings(iniPath, pads);
        QCOMPARE(answer.value(u"source"_s).toString(), u"settings"_s);
        QCOMPARE(answer.value(u"notice"_s).toString(), NativeHost::NotRunningNotice);
        QCOMPARE(answer.value(u"ok"_s).toBool(), ok);
        if (ok) {
            QCOMPARE(answer.value(u"file"_s).toString(), FixtureName);
            QCOMPARE(answer.value(u"language"_s).toString(), language);
            QCOMPARE(fieldById(answer, u"Company_Name"_s)[u"value"_s].toString(),
                     u"Quillet & Co"_s);
        } else {
            QCOMPARE(answer.value(u"error"_s).toString(), u"No PAD file is loaded in Quillet."_s);
        }
        // Read-only: Quillet.ini stays as it was, or absent.
        QCOMPARE(QFile::exists(iniPath), !ini.isEmpty());
        // Byte for byte as before the call.
        if (!ini.isEmpty())
            QCOMPARE(readTestFile(iniPath), before);
    }
};

QTEST_GUILESS_MAIN(TestHostFields)
#include "tst_hostfields.moc"
