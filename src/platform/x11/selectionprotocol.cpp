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

bool takesText(QByteArrayView name)
{
    // Qt's names, spelled as Qt matches them.
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "text/plain";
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
    : m_target(target),
      m_decoder(QStringConverter::Utf8,
                QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom),
      m_limit(limit)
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
    // A piece is decoded up to its last byte that is not a continuation byte, when that is
    // the lead of a sequence within the last four bytes; those bytes wait for the next
    // piece. Each cut part is decoded on its own, with no state carried over: a decoder
    // starts afresh at every byte that cannot continue a sequence, so the parts decode
    // exactly as the whole text, malformed sequences included. (A decoder that keeps an
    // unfinished sequence for the next call counts some malformed ones differently.)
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
    decodePart(data, cut);
}

void IncrAssembly::decodePart(const char *data, qsizetype size)
{
    if (size == 0)
        return;
    // Only a byte order mark at the text's very start is dropped, as decodeText does; one
    // at the start of a later part is a character of the text.
    if (!m_started)
        m_text = decodeText(data, size, m_target);
    else
        m_text.append(m_decoder.decode(QByteArrayView(data, size)));
    m_started = true;
}

IncrAssembly::Step IncrAssembly::append(const char *data, qsizetype size)
{
    if (m_end)
        return *m_end;
    if (size <= 0) {
        decodePart(m_held.constData(), m_held.size());
        m_held.clear();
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
