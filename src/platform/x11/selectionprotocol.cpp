// SPDX-License-Identifier: MIT
#include "platform/x11/selectionprotocol.h"

#include <algorithm>
#include <utility>

namespace SelectionProtocol {

TextTarget chooseTextTarget(std::span<const uint32_t> offered, const TextAtoms &atoms)
{
    const auto offers = [&](uint32_t atom) {
        return atom != 0 && std::find(offered.begin(), offered.end(), atom) != offered.end();
    };
    if (offers(atoms.utf8String))
        return TextTarget::Utf8String;
    if (offers(atoms.textPlainUtf8))
        return TextTarget::TextPlainUtf8;
    if (offers(atoms.string))
        return TextTarget::String;
    return TextTarget::None;
}

uint32_t targetAtom(TextTarget target, const TextAtoms &atoms)
{
    switch (target) {
    case TextTarget::Utf8String:
        return atoms.utf8String;
    case TextTarget::TextPlainUtf8:
        return atoms.textPlainUtf8;
    case TextTarget::String:
        return atoms.string;
    case TextTarget::None:
        break;
    }
    return 0;
}

QString decodeText(const char *data, qsizetype size, TextTarget target)
{
    switch (target) {
    case TextTarget::Utf8String:
    case TextTarget::TextPlainUtf8:
        return QString::fromUtf8(data, size);
    case TextTarget::String:
        return QString::fromLatin1(data, size);
    case TextTarget::None:
        break;
    }
    return QString();
}

IncrAssembly::IncrAssembly(TextTarget target, qsizetype limit)
    : m_target(target), m_decoder(QStringConverter::Utf8), m_limit(limit)
{
    // No room is reserved ahead: an announced size comes from another program. Growing a
    // large text moves its pages without copying them.
}

void IncrAssembly::decode(const char *data, qsizetype size)
{
    if (m_target == TextTarget::String || m_target == TextTarget::None) {
        m_text.append(decodeText(data, size, m_target));
        return;
    }
    // A piece is decoded up to the last byte that is not a continuation byte, when that is
    // the lead of a sequence within the last four bytes: cut there, the pieces decode
    // exactly as the whole text, malformed sequences included, since a decoder starts
    // afresh at every byte that cannot continue a sequence. One decoder reads all pieces,
    // so that only a byte order mark at the text's very start is dropped, as in the whole.
    QByteArray joined;
    if (!m_held.isEmpty()) {
        joined = m_held + QByteArray(data, size);
        m_held.clear();
        data = joined.constData();
        size = joined.size();
    }
    qsizetype cut = size;
    for (qsizetype i = size - 1; i >= 0 && i >= size - 4; --i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80 || b >= 0xc0) {
            if (b >= 0xc0)
                cut = i;
            break;
        }
    }
    m_held = QByteArray(data + cut, size - cut);
    m_text.append(m_decoder.decode(QByteArrayView(data, cut)));
}

IncrAssembly::Step IncrAssembly::append(const char *data, qsizetype size)
{
    if (m_end)
        return *m_end;
    if (size <= 0) {
        if (!m_held.isEmpty()) {
            // A sequence cut off by the text's end: the decoder keeps it back, waiting for
            // more, where the whole text's decoding gives replacement characters.
            const QString tail = m_decoder.decode(m_held);
            m_text.append(tail.isEmpty() ? QString::fromUtf8(m_held) : tail);
            m_held.clear();
        }
        m_end = Step::Done;
        return Step::Done;
    }
    if (size > m_limit - m_bytes) {
        m_end = Step::TooLarge;
        m_text = QString(); // gives the memory back at once
        m_held.clear();
        return Step::TooLarge;
    }
    m_bytes += size;
    decode(data, size);
    return Step::More;
}

QString IncrAssembly::takeText()
{
    m_text.squeeze();
    return std::move(m_text);
}

void Deadline::progress(Clock::time_point now)
{
    m_due = now + m_limit;
    m_running = true;
}

bool Deadline::expired(Clock::time_point now) const
{
    return m_running && now >= m_due;
}

int Deadline::waitMs(Clock::time_point now) const
{
    if (!m_running)
        return -1;
    if (now >= m_due)
        return 0;
    const auto left = m_due - now;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return int(std::min<decltype(ms)>(ms, m_limit.count()));
}

} // namespace SelectionProtocol
