// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The framing of native messaging, as browsers speak it to the host they start: each message
// is a 32-bit length in the machine's byte order, then that many bytes of UTF-8 JSON.
namespace NativeMessaging {

// Browsers refuse a message to the extension above 1 MB.
inline constexpr qsizetype MaxReplyBytes = qsizetype(1024) * 1024;
// Requests are a few short strings; a longer one is refused unread, so that a broken or
// hostile sender cannot make the host hold gigabytes.
inline constexpr qsizetype MaxRequestBytes = qsizetype(64) * 1024;
inline constexpr qsizetype HeaderBytes = 4;

// json with its length before it. json must not be longer than MaxReplyBytes.
QByteArray frame(QByteArrayView json);

// What the reader found in the stream.
struct Message
{
    enum class Kind {
        Request,   // a whole message: json holds its bytes
        TooLong,   // its length is past the reader's limit: its bytes are skipped unread
        Truncated, // the input ended inside it
    };
    Kind kind = Kind::Request;
    QByteArray json;
    quint32 length = 0; // the length its header gave; 0 for a header cut short
    bool operator==(const Message &) const = default;
};

// Splits the bytes from the browser into messages, whatever pieces they come in. Holds at
// most one header and one message of MaxRequestBytes.
class MessageReader
{
public:
    // Refuses messages longer than maxRequestBytes.
    explicit MessageReader(qsizetype maxRequestBytes = MaxRequestBytes)
        : m_maxRequestBytes(maxRequestBytes)
    {}

    // Takes the next bytes of the stream; answers the messages that they complete, in order.
    // A message that is too long is reported as soon as its header is read, so that its
    // answer need not wait for the bytes it skips.
    QList<Message> feed(QByteArrayView bytes);
    // The stream has ended: a message that was begun and not refused already is reported
    // Truncated. The reader starts afresh afterwards.
    std::optional<Message> end();
    // Whether some bytes of a message have been read and the rest is still to come.
    bool midMessage() const;

private:
    qsizetype m_maxRequestBytes;
    QByteArray m_header;
    QByteArray m_body;
    quint32 m_length = 0;
    bool m_inBody = false;
    qint64 m_skip = 0; // bytes of a refused message still to be skipped
};

} // namespace NativeMessaging
