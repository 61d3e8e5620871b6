// SPDX-License-Identifier: MIT
// The native messaging host's reader of the browser's stream, on any bytes cut into any
// pieces, against a plain reference that reads the whole stream at once: the same messages
// in the same order, however the bytes arrive. Every message is then answered, and every
// answer is one the browser can read: a frame of at most 1 MB, holding a JSON object whose
// "ok" is a Boolean and whose refusal has a sentence.
//
// Input: one byte that sets the size of the pieces (1 to 256), one that sets a limit for a
// second reader (0 to 255 bytes, so that refused messages are also skipped whole within an
// input of a few kilobytes), then the stream.
#include "host/hostrequests.h"
#include "host/nativemessaging.h"

#include "fuzzcheck.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstring>

using FuzzCheck::check;
using NativeMessaging::Message;

namespace {

QList<Message> reference(QByteArrayView stream, qsizetype limit)
{
    QList<Message> messages;
    while (!stream.isEmpty()) {
        if (stream.size() < 4)
            return messages << Message{Message::Kind::Truncated, {}, 0};
        quint32 length = 0;
        std::memcpy(&length, stream.data(), 4);
        stream = stream.sliced(4);
        if (length > limit) {
            messages << Message{Message::Kind::TooLong, {}, length};
            stream = stream.sliced(std::min<qsizetype>(length, stream.size()));
        } else if (stream.size() < qsizetype(length)) {
            return messages << Message{Message::Kind::Truncated, {}, length};
        } else {
            messages << Message{Message::Kind::Request, stream.first(length).toByteArray(), length};
            stream = stream.sliced(length);
        }
    }
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = qsizetype(data[0]) + 1;
    const qsizetype smallLimit = data[1];
    const QByteArrayView stream(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    const auto read = [&](qsizetype limit) {
        NativeMessaging::MessageReader reader(limit);
        QList<Message> found;
        for (qsizetype at = 0; at < stream.size(); at += piece)
            found += reader.feed(stream.sliced(at, std::min(piece, stream.size() - at)));
        if (const std::optional<Message> cut = reader.end())
            found.append(*cut);
        check(!reader.midMessage());
        check(found == reference(stream, limit));
        return found;
    };
    read(smallLimit);
    const QList<Message> found = read(NativeMessaging::MaxRequestBytes);

    // The answers, with nothing stored: a setMatch that gets that far fails to save.
    HostRequests::Context context;
    context.fields = [] { return QJsonObject{{QStringLiteral("ok"), true}}; };
    for (const Message &message : found) {
        const QByteArray frame = HostRequests::replyFrame(HostRequests::answer(message, context));
        check(frame.size() >= 4 && frame.size() <= NativeMessaging::MaxReplyBytes + 4);
        quint32 length = 0;
        std::memcpy(&length, frame.constData(), 4);
        check(qsizetype(length) == frame.size() - 4);
        const QJsonDocument reply = QJsonDocument::fromJson(frame.sliced(4));
        check(reply.isObject());
        const QJsonValue ok = reply.object().value(QStringLiteral("ok"));
        check(ok.isBool());
        check(ok.toBool() || !reply.object().value(QStringLiteral("error")).toString().isEmpty());
        check(message.kind == Message::Kind::Request || !ok.toBool());
    }
    return 0;
}
