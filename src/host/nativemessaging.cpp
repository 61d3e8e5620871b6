// SPDX-License-Identifier: MIT
#include "host/nativemessaging.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace NativeMessaging {

// The length is copied in the machine's byte order, then the bytes follow. An 11-byte JSON text
// gives a 15-byte frame.
QByteArray frame(QByteArrayView json)
{
    Q_ASSERT(json.size() <= MaxReplyBytes);
    const auto length = static_cast<quint32>(json.size());
    QByteArray out(HeaderBytes, Qt::Uninitialized);
    // Native byte order: the browser reads the length as an integer of its own machine.
    std::memcpy(out.data(), &length, sizeof length);
    out.append(json.data(), json.size());
    return out;
}

QList<Message> MessageReader::feed(QByteArrayView bytes)
{
    QList<Message> found;
    // Each pass is in one of three states, which carry across calls: skipping a refused body,
    // filling the 4-byte header, or filling a body. A header that is still short stops the loop
    // until the next feed.
    while (!bytes.isEmpty()) {
        if (m_skip > 0) {
            // m_skip can reach 2^32-1, so the comparison is done in qint64. The result is no
            // larger than bytes.size(), so narrowing it is sound.
            const qsizetype n = static_cast<qsizetype>(std::min<qint64>(m_skip, bytes.size()));
            m_skip -= n;
            bytes = bytes.sliced(n);
            continue;
        }
        if (!m_inBody) {
            const qsizetype n = std::min(HeaderBytes - m_header.size(), bytes.size());
            m_header.append(bytes.first(n));
            bytes = bytes.sliced(n);
            if (m_header.size() < HeaderBytes)
                break;
            std::memcpy(&m_length, m_header.constData(), sizeof m_length);
            m_header.clear();
            // With the 64 KiB limit, a header of 70000 is reported TooLong here, and the next
            // 70000 bytes are dropped unread before another header is sought.
            if (m_length > m_maxRequestBytes) {
                found.append(Message{Message::Kind::TooLong, QByteArray(), m_length});
                m_skip = m_length;
                continue;
            }
            // A zero length is an empty request at once, with no body to wait for; answer then
            // refuses it as not valid JSON.
            if (m_length == 0) {
                found.append(Message{Message::Kind::Request, QByteArray(), 0});
                continue;
            }
            m_inBody = true;
            m_body.clear();
            // Reserving is bounded, since m_length is at most the limit at this point.
            m_body.reserve(static_cast<qsizetype>(m_length));
        }
        const qsizetype n =
            std::min(static_cast<qsizetype>(m_length) - m_body.size(), bytes.size());
        m_body.append(bytes.first(n));
        bytes = bytes.sliced(n);
        if (m_body.size() == static_cast<qsizetype>(m_length)) {
            found.append(Message{Message::Kind::Request, m_body, m_length});
            m_body.clear();
            m_inBody = false;
        }
    }
    return found;
}

// A partial header is reported with length 0, and a partial body with its header's length. A
// refused message still being skipped gives nothing. The reset keeps the limit.
std::optional<Message> MessageReader::end()
{
    std::optional<Message> cut;
    if (!m_header.isEmpty())
        cut = Message{Message::Kind::Truncated, QByteArray(), 0};
    else if (m_inBody)
        cut = Message{Message::Kind::Truncated, QByteArray(), m_length};
    *this = MessageReader(m_maxRequestBytes);
    return cut;
}

bool MessageReader::midMessage() const
{
    // Skipping counts as mid-message too, unlike end(), which reports nothing for it.
    return !m_header.isEmpty() || m_inBody || m_skip > 0;
}

} // namespace NativeMessaging
