// SPDX-License-Identifier: MIT
#include "platform/x11/selectionprotocol.h"

#include <algorithm>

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

IncrAssembly::IncrAssembly(quint64 sizeHint, qsizetype limit) : m_limit(limit)
{
    // The hint saves copies as the text grows, but it comes from another program: trust it
    // only as far as the limit.
    m_bytes.reserve(qsizetype(std::min<quint64>(sizeHint, quint64(limit))));
}

IncrAssembly::Step IncrAssembly::append(const char *data, qsizetype size)
{
    if (m_done)
        return Step::Done;
    if (size <= 0) {
        m_done = true;
        return Step::Done;
    }
    if (size > m_limit - m_bytes.size())
        return Step::TooLarge;
    m_bytes.append(data, size);
    ++m_pieces;
    return Step::More;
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
