// SPDX-License-Identifier: MIT
// The framing of native messaging and the host's loop over a browser's pipes: whatever
// pieces the bytes come in, whatever is wrong with a message, the host answers in order and
// ends when the input ends.
#include "host/hostrequests.h"
#include "host/nativehost.h"
#include "host/nativemessaging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

using NativeMessaging::Message;
using namespace Qt::StringLiterals;
using Kind = NativeMessaging::Message::Kind;

namespace {

// Four bytes holding the length in host byte order, as native messaging frames it; left
// uninitialized because memcpy fills all four.
QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, 4);
    return bytes;
}

QByteArray framed(const QByteArray &json)
{
    // The body's size becomes the header, so framed("{}") is 6 bytes: a length of 2, then the
    // body.
    return header(static_cast<quint32>(json.size())) + json;
}

// The replies in a stream the host wrote, each checked to be framed as the browser reads it.
QList<QJsonObject> replies(QByteArray stream)
{
    // Any bad framing empties the whole result, so a comparison of lists fails instead of passing
    // on part of a stream: fewer than 4 bytes left, a length over MaxReplyBytes, or a body shorter
    // than its length.
    QList<QJsonObject> found;
    while (!stream.isEmpty()) {
        if (stream.size() < 4)
            return {};
        quint32 length = 0;
        std::memcpy(&length, stream.constData(), 4);
        if (length > NativeMessaging::MaxReplyBytes || stream.size() - 4 < qsizetype(length))
            return {};
        // A body that is not a JSON object comes back as an empty object.
        found.append(QJsonDocument::fromJson(stream.mid(4, length)).object());
        stream = stream.sliced(4 + qsizetype(length));
    }
    return found;
}

QStringList describe(const QList<QJsonObject> &answers)
{
    // One line for each answer: "ok" when ok is true, otherwise its error sentence, so the rows of
    // serve_data compare sentences.
    QStringList lines;
    for (const QJsonObject &answer : answers)
        lines.append(answer.value(u"ok"_s).toBool() ? u"ok"_s
                                                    : answer.value(u"error"_s).toString());
    return lines;
}

} // namespace

class TestNativeHost : public QObject
{
    Q_OBJECT

private slots:
    // Writes to a closed pipe then fail with an error instead of ending the test process, which
    // serveEndsWhenItsOutputIsClosed depends on.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void frameWritesTheLengthInNativeOrder()
    {
        const QByteArray json = QByteArray(300, 'x');
        const QByteArray frame = NativeMessaging::frame(json);
        // 300 bytes of body plus the 4-byte header.
        QCOMPARE(frame.size(), 304);
        quint32 length = 0;
        std::memcpy(&length, frame.constData(), 4);
        QCOMPARE(length, 300u);
        QCOMPARE(frame.sliced(4), json);
    }

    // Each expected Message gives the kind, the body and the length the header declared.
    void reader_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<Message>>("expected");
        const QByteArray a = R"({"type":"fields"})";
        // Exactly MaxRequestBytes, the largest body accepted.
        const QByteArray big(NativeMessaging::MaxRequestBytes, 'b');
        auto request = [](const QByteArray &json) {
            return Message{Kind::Request, json, quint32(json.size())};
        };
        QTest::newRow("one") << framed(a) << QList<Message>{request(a)};
        QTest::newRow("two in one piece")
            << framed(a) + framed("{}") << QList<Message>{request(a), request("{}")};
        // A length of 0 is an empty request, not the end of the stream.
        QTest::newRow("empty message")
            << header(0) + framed(a) << QList<Message>{request({}), request(a)};
        QTest::newRow("at the limit") << framed(big) << QList<Message>{request(big)};
        QTest::newRow("past the limit, then read on")
            << framed(big + 'c') + framed(a)
            << QList<Message>{Message{Kind::TooLong, {}, quint32(big.size() + 1)}, request(a)};
        QTest::newRow("a length of 4 GB")
            << header(0xffffffffu) + a << QList<Message>{Message{Kind::TooLong, {}, 0xffffffffu}};
        QTest::newRow("header cut short")
            << framed(a) + QByteArray(3, '\x10')
            << QList<Message>{request(a), Message{Kind::Truncated, {}, 0}};
        QTest::newRow("body cut short")
            << header(40) + a << QList<Message>{Message{Kind::Truncated, {}, 40}};
    }

    // The same stream gives the same messages fed whole and fed a byte at a time; a message
    // that is begun when the stream ends is reported cut short.
    void reader()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<Message>, expected);
        // The stream is fed whole, then a byte at a time, then in 7-byte pieces, so frame
        // boundaries fall inside the pieces at varying offsets; the last piece is cut to what
        // remains.
        for (const qsizetype piece : {stream.size(), qsizetype(1), qsizetype(7)}) {
            NativeMessaging::MessageReader reader;
            QList<Message> found;
            for (qsizetype at = 0; at < stream.size(); at += piece)
                found += reader.feed(
                    QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
            if (const auto cut = reader.end())
                found.append(*cut);
            QCOMPARE(found, expected);
            // After end(), the reader is never left mid-message, whichever way it was fed.
            QVERIFY(!reader.midMessage());
        }
    }

    void serve_data()
    {
        // The expected column holds one describe() line for each reply, in order.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        const QByteArray fields = framed(R"({"type":"fields"})");
        QTest::newRow("nothing") << QByteArray() << QStringList();
        QTest::newRow("fields") << fields << QStringList{u"ok"_s};
        QTest::newRow("unknown type")
            << framed(R"({"type":"launch"})") << QStringList{u"Unknown request."_s};
        QTest::newRow("no type") << framed(R"({"site":"a.org"})")
                                 << QStringList{u"Unknown request."_s};
        QTest::newRow("invalid JSON, then read on")
            << framed(R"({"type":"fields")") + fields
            << QStringList{u"The request is not valid JSON."_s, u"ok"_s};
        // Bytes 0xff 0xfe are not UTF-8, and that gets the same sentence as broken JSON.
        QTest::newRow("not UTF-8") << framed("{\"type\":\"\xff\xfe\"}")
                                   << QStringList{u"The request is not valid JSON."_s};
        QTest::newRow("not an object")
            << framed(R"(["fields"])") << QStringList{u"The request is not a JSON object."_s};
        QTest::newRow("too long, then read on")
            << framed(QByteArray(NativeMessaging::MaxRequestBytes + 1, ' ')) + fields
            << QStringList{u"The request is longer than Quillet takes (64 KiB)."_s, u"ok"_s};
        QTest::newRow("pipe closed mid-message")
            << fields + header(100) + R"({"type":)"
            << QStringList{u"ok"_s, u"The request ended before its last byte."_s};
        QTest::newRow("pipe closed inside a header")
            << fields + QByteArray(2, '\0')
            << QStringList{u"ok"_s, u"The request ended before its last byte."_s};
        QTest::newRow("pipe closed inside a refused message")
            << header(1 << 20) + QByteArray(10, ' ')
            << QStringList{u"The request is longer than Quillet takes (64 KiB)."_s};
    }

    // The browser's pipe: every message answered in order, the host ends at the end of the
    // input with exit code 0.
    void serve()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        QTemporaryFile in;
        QTemporaryFile out;
        QVERIFY(in.open() && out.open());
        QCOMPARE(in.write(input), input.size());
        // Rewound so that serve reads from the first byte and meets end of file right after the
        // input.
        QVERIFY(in.flush() && in.seek(0));
        HostRequests::Context context;
        // Every fields request answers {"ok":true}, which describe() turns into "ok".
        context.fields = [] { return QJsonObject{{u"ok"_s, true}}; };
        QCOMPARE(NativeHost::serve(int(in.handle()), int(out.handle()), context), 0);
        QVERIFY(out.seek(0));
        const QByteArray written = out.readAll();
        const QList<QJsonObject> answers = replies(written);
        QCOMPARE(describe(answers), expected);
    }

    // A browser that closed its end: the host ends at its first answer, not by a signal and
    // without waiting.
    void serveEndsWhenItsOutputIsClosed()
    {
        QTemporaryFile in;
        QVERIFY(in.open());
        in.write(framed(R"({"type":"fields"})").repeated(3));
        QVERIFY(in.flush() && in.seek(0));
        int pipeFds[2];
        // The read end is closed at once, so the first answer's write fails (SIGPIPE is ignored)
        // and serve returns 1 with two requests still unread.
        QCOMPARE(::pipe(pipeFds), 0);
        ::close(pipeFds[0]);
        HostRequests::Context context;
        context.fields = [] { return QJsonObject{{u"ok"_s, true}}; };
        QCOMPARE(NativeHost::serve(int(in.handle()), pipeFds[1], context), 1);
        ::close(pipeFds[1]);
    }

    // An answer past the browser's 1 MB is refused with a sentence, within the limit.
    void replyPastOneMegabyteIsRefused()
    {
        const QJsonObject small{{u"value"_s, QString(1000, u'v')}};
        // A small reply comes through framed and unchanged.
        QCOMPARE(replies(HostRequests::replyFrame(small)).value(0), small);
        // A value of MaxReplyBytes characters alone fills the limit, so the whole JSON is over it.
        const QJsonObject big{{u"ok"_s, true},
                              {u"value"_s, QString(NativeMessaging::MaxReplyBytes, u'v')}};
        const QByteArray frame = HostRequests::replyFrame(big);
        QVERIFY(frame.size() <= NativeMessaging::MaxReplyBytes + 4);
        const QJsonObject answer = replies(frame).value(0);
        QCOMPARE(answer.value(u"ok"_s), QJsonValue(false));
        QVERIFY(answer.value(u"error"_s).toString().contains(u"1 MB"_s));
        // Exactly at the limit still goes through.
        QJsonObject edge{{u"v"_s, QString()}};
        // The compact {"v":""} is 8 bytes, so a value of MaxReplyBytes - 8 ASCII characters brings
        // the JSON to exactly MaxReplyBytes.
        const qsizetype overhead = QJsonDocument(edge).toJson(QJsonDocument::Compact).size();
        edge[u"v"_s] = QString(NativeMessaging::MaxReplyBytes - overhead, u'v');
        QCOMPARE(replies(HostRequests::replyFrame(edge)).value(0), edge);
    }
};

QTEST_GUILESS_MAIN(TestNativeHost)
#include "tst_nativehost.moc"
