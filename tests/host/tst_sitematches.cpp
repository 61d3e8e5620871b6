// SPDX-License-Identifier: MIT
// The matches learned per site: kept in "Site Matches.ini", readable by a person, and the
// "matches" and "setMatch" requests over them.
#include "host/hostrequests.h"
#include "host/sitematches.h"
#include "support/testfiles.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Each call builds a fresh Context that points only at the given file, so anything kept between
// requests must go through that file. The request is sent as compact JSON in a Request message
// whose declared length is its byte count, and the reply object of HostRequests::answer is
// returned as it is.
QJsonObject ask(const QJsonObject &request, const QString &matchesPath)
{
    HostRequests::Context context;
    context.matchesPath = matchesPath;
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    return HostRequests::answer(NativeMessaging::Message{NativeMessaging::Message::Kind::Request,
                                                         json, quint32(json.size())},
                                context);
}

// control and field are QJsonValue rather than QString, so refusal rows can pass a number or an
// undefined value and reach the type checks.
QJsonObject setMatch(const QString &site, const QJsonValue &control, const QJsonValue &field)
{
    return QJsonObject{{u"type"_s, u"setMatch"_s},
                       {u"site"_s, site},
                       {u"control"_s, control},
                       {u"field"_s, field}};
}

} // namespace

class TestSiteMatches : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a key with the exact text escapeKey must write. Characters the file format
    // would misread become %XX, and other characters stay as they are.
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"program_name"_s << u"program_name"_s;
        QTest::newRow("label") << u"label:Short description"_s << u"label:Short description"_s;
        // '=' would end the key and '%' starts an escape, so both are always escaped: "a=b%c"
        // becomes a, %3D, b, %25, c.
        QTest::newRow("equals and percent") << u"a=b%c"_s << u"a%3Db%25c"_s;
        // Raw CR and LF would split the line, so each becomes %0D or %0A wherever it stands.
        QTest::newRow("line break") << u"two\nlines\r"_s << u"two%0Alines%0D"_s;
        // Only a leading '[' could be read as a section header, so the closing ']' is left alone.
        QTest::newRow("section look-alike") << u"[x]"_s << u"%5Bx]"_s;
        // ';' is escaped only at the start, where it would begin a comment; the trailing '#'
        // stays.
        QTest::newRow("comment look-alikes") << u";a#"_s << u"%3Ba#"_s;
        QTest::newRow("hash first") << u"#id"_s << u"%23id"_s;
        // Blanks are escaped only at the ends, which the reader trims; the inner blank is kept.
        QTest::newRow("blanks at the ends") << u" a b "_s << u"%20a b%20"_s;
        QTest::newRow("tab") << u"a\tb"_s << u"a%09b"_s;
        // Letters outside ASCII, including one outside the Basic Multilingual Plane, are written
        // unescaped.
        QTest::newRow("non-ASCII as it stands")
            << u"label:Gr\u00f6\u00dfe \U0001F600"_s << u"label:Gr\u00f6\u00dfe \U0001F600"_s;
    }

    // Each key is written readably and read back as it was, inside a whole file.
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, written);
        QCOMPARE(SiteMatches::escapeKey(key), written);
        SiteMatches::AllMatches all;
        all[u"example.org"_s][key] = u"Program_Name"_s;
        // A second key with an empty value, so the round trip covers a section of more than one
        // line and an empty value.
        all[u"example.org"_s][u"other"_s] = QString();
        const QByteArray text = SiteMatches::serialize(all);
        // The escaped key must be followed by "=", the unescaped value and a bare LF. The whole
        // file is printed if the check fails.
        QVERIFY2(text.contains(QByteArray(written.toUtf8() + "=Program_Name\n")), text.constData());
        // Parsing the serialized text must give back the same map, so escaping and unescaping are
        // exact inverses for every row.
        QCOMPARE(SiteMatches::parse(text), all);
    }

    // A file as a person may edit it: blanks, comments, CRLF, a section in capitals, lines
    // before any section and lines that are no "key=value".
    void handWrittenFile()
    {
        // Traced against expected: "stray" comes before any section and is dropped. The section
        // name is lowercased. Key and value are trimmed, including the extra CR before CRLF. Lines
        // with no '=' and comment lines are skipped. The later "name" replaces the earlier one.
        // The invalid "[bad site!]" section is dropped with its line, which is not added to
        // example.org either. "skip=" keeps an empty value.
        const QByteArray text = "stray=Program_Name\r\n"
                                "; my matches\r\n"
                                "[Example.ORG]\r\n"
                                "  name = Program_Name  \r\n"
                                "# a comment\r\n"
                                "no equals sign\r\n"
                                "label:Version=Program_Version\r\n"
                                "name=Company_Name\r\n"
                                "extra = Keywords \r\r\n"
                                "[bad site!]\n"
                                "x=Program_Name\n"
                                "[other.example]\n"
                                "skip=\n";
        SiteMatches::AllMatches expected;
        expected[u"example.org"_s] = {{u"name"_s, u"Company_Name"_s},
                                      {u"extra"_s, u"Keywords"_s},
                                      {u"label:Version"_s, u"Program_Version"_s}};
        expected[u"other.example"_s] = {{u"skip"_s, QString()}};
        QCOMPARE(SiteMatches::parse(text), expected);
    }

    // setMatch keeps what it learned in the file, readable, and matches gives it back; other
    // sites and lines stay.
    void setThenMatches()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(SiteMatches::FileName);
        // The site is given as "Example.org" but is stored under "example.org", as the file
        // checked below shows.
        QCOMPARE(ask(setMatch(u"Example.org"_s, u"prog=name"_s, u"Program_Name"_s), path),
                 QJsonObject({{u"ok"_s, true}}));
        QCOMPARE(ask(setMatch(u"example.org"_s, u"newsletter"_s, QString()), path),
                 QJsonObject({{u"ok"_s, true}}));
        QCOMPARE(ask(setMatch(u"other.example"_s, u"label:Title"_s, u"Program_Name"_s), path),
                 QJsonObject({{u"ok"_s, true}}));
        // Setting the same control again replaces its field rather than adding a second line.
        QCOMPARE(ask(setMatch(u"example.org"_s, u"prog=name"_s, u"Program_Version"_s), path),
                 QJsonObject({{u"ok"_s, true}}));

        // The sites are separated by one blank line. Keys are not written in the order they were
        // set: newsletter was set after prog=name but comes first. The '=' in the key is escaped
        // in the file.
        QCOMPARE(readTestFile(path), QByteArray("[example.org]\n"
                                                "newsletter=\n"
                                                "prog%3Dname=Program_Version\n"
                                                "\n"
                                                "[other.example]\n"
                                                "label:Title=Program_Name\n"));
        // The answer gives the keys unescaped, so "prog=name" comes back as it was set.
        const QJsonObject answer =
            ask(QJsonObject{{u"type"_s, u"matches"_s}, {u"site"_s, u"example.org"_s}}, path);
        QCOMPARE(answer, QJsonObject({{u"ok"_s, true},
                                      {u"matches"_s,
                                       QJsonObject{{u"newsletter"_s, QString()},
                                                   {u"prog=name"_s, u"Program_Version"_s}}}}));
        // A site with nothing learned is not an error: the answer is ok with an empty matches
        // object.
        const QJsonObject none =
            ask(QJsonObject{{u"type"_s, u"matches"_s}, {u"site"_s, u"new.example"_s}}, path);
        QCOMPARE(none, QJsonObject({{u"ok"_s, true}, {u"matches"_s, QJsonObject()}}));
    }

    void refused_data()
    {
        QTest::addColumn<QJsonObject>("request");
        QTest::addColumn<QString>("error");
        // Each refusal row expects one of these three fixed messages, chosen by which part of the
        // request is wrong.
        const QString site = u"This page has no site name that Quillet can keep matches for."_s;
        const QString control =
            u"The form control has no name, id or label of 1 to 200 characters."_s;
        const QString field = u"Quillet knows no such field."_s;
        QTest::newRow("no site") << QJsonObject{{u"type"_s, u"matches"_s}} << site;
        QTest::newRow("site not text")
            << QJsonObject{{u"type"_s, u"matches"_s}, {u"site"_s, 5}} << site;
        // An empty site string, as a page with no host gives, is refused as having no site.
        QTest::newRow("site of a file page")
            << setMatch(QString(), u"a"_s, u"Program_Name"_s) << site;
        // A site holding "]" and a line break could close its section and open another in the
        // file, so it is refused.
        QTest::newRow("site breaking a section")
            << setMatch(u"a.org]\n[b.org"_s, u"a"_s, u"Program_Name"_s) << site;
        QTest::newRow("empty control")
            << setMatch(u"a.org"_s, QString(), u"Program_Name"_s) << control;
        // 201 characters is one over the 200 upper bound of the allowed 1 to 200.
        QTest::newRow("control too long")
            << setMatch(u"a.org"_s, QString(201, u'c'), u"Program_Name"_s) << control;
        QTest::newRow("control not text") << setMatch(u"a.org"_s, 3, u"Program_Name"_s) << control;
        QTest::newRow("unknown field") << setMatch(u"a.org"_s, u"a"_s, u"Password"_s) << field;
        // An undefined QJsonValue leaves the field out, and that is refused with the same message
        // as an unknown field.
        QTest::newRow("field missing") << setMatch(u"a.org"_s, u"a"_s, QJsonValue()) << field;
    }

    // A refused request writes nothing.
    void refused()
    {
        QFETCH(QJsonObject, request);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(SiteMatches::FileName);
        QCOMPARE(ask(request, path), QJsonObject({{u"ok"_s, false}, {u"error"_s, error}}));
        // A refusal must not create the file, even an empty one.
        QVERIFY(!QFile::exists(path));
    }

    void controlAtTheLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(SiteMatches::FileName);
        // Exactly 200 characters, the top of the allowed range, must be accepted and stored.
        const QString control(200, u'c');
        QCOMPARE(ask(setMatch(u"a.org"_s, control, u"Keywords"_s), path).value(u"ok"_s),
                 QJsonValue(true));
        // Read back through SiteMatches::read so the stored key is checked directly, not through a
        // request.
        QCOMPARE(SiteMatches::read(path, u"a.org"_s).value(control), u"Keywords"_s);
    }

    // A file that cannot be written: a refusal that says why, nothing else changed.
    void storeFailureIsReported()
    {
        QTemporaryDir dir;
        // The path lies in a folder that does not exist inside the temporary folder, so the write
        // fails.
        const QString path = dir.filePath(u"no folder/"_s + SiteMatches::FileName);
        const QJsonObject answer = ask(setMatch(u"a.org"_s, u"a"_s, u"Keywords"_s), path);
        QCOMPARE(answer.value(u"ok"_s), QJsonValue(false));
        // Only the prefix is fixed: the rest of the message is the reason the write failed, and
        // the whole message is printed on failure.
        QVERIFY2(
            answer.value(u"error"_s).toString().startsWith(u"Quillet could not keep the match: "_s),
            qPrintable(answer.value(u"error"_s).toString()));
    }
};

QTEST_GUILESS_MAIN(TestSiteMatches)
#include "tst_sitematches.moc"
