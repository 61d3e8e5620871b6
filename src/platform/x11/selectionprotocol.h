// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

// The steps of reading the X11 CLIPBOARD selection as text that need no connection: which
// target to ask for, how a text sent in increments (INCR) is put together, when an owner
// that makes no progress is given up, and how the bytes become text.
namespace SelectionProtocol {

// The limits of every clipboard reader (platform/clipboard.h).
inline constexpr std::chrono::milliseconds NoProgressDeadline = ClipboardLimits::NoProgressDeadline;
inline constexpr qsizetype MaxTextBytes = ClipboardLimits::MaxTextBytes;

// The text targets that are understood, best first.
enum class TextTarget {
    None,          // the owner offers no text
    Utf8String,    // UTF8_STRING
    TextPlainUtf8, // text/plain;charset=utf-8
    String,        // STRING: ISO Latin-1
};

// The atoms of those targets on the connection at hand.
struct TextAtoms
{
    uint32_t utf8String = 0;
    uint32_t textPlainUtf8 = 0;
    uint32_t string = 0;
};

// The best text target among those the owner offers (its answer to TARGETS), or None.
TextTarget chooseTextTarget(std::span<const uint32_t> offered, const TextAtoms &atoms);

// The atom of target.
uint32_t targetAtom(TextTarget target, const TextAtoms &atoms);

// Whether a request for the target of this name takes the text that this program put on a
// selection through QClipboard: the targets that Qt answers with the text (UTF8_STRING,
// STRING, TEXT, text/plain). Qt 6.4 answers COMPOUND_TEXT and text/plain;charset=utf-8 with
// nothing, and a program that asked for them asks again for another target (GTK 3 asks for
// text/plain;charset=utf-8 first, then UTF8_STRING): counting them would report a paste
// before the program had the text. TARGETS, TIMESTAMP, MULTIPLE and the rest take none.
bool takesText(QByteArrayView name);

// Bytes of a text target as text: UTF-8 (malformed sequences become U+FFFD) or Latin-1.
// None gives the empty text.
QString decodeText(const char *data, qsizetype size, TextTarget target);

// A text that comes in pieces: the parts of one large property read a part at a time, or
// the increments of an owner that sends by INCR (it writes one piece after another; an
// empty piece ends the text). Each piece is decoded as it comes, so the bytes of the whole
// text are never held beside its characters.
class IncrAssembly
{
public:
    enum class Step {
        More,     // a piece was added; more follow
        Done,     // the empty piece came: the text is whole
        TooLarge, // the text would pass the limit: give up
    };

    // target: how the bytes are decoded (as decodeText does it).
    explicit IncrAssembly(TextTarget target = TextTarget::Utf8String,
                          qsizetype limit = MaxTextBytes);

    // Adds a piece; an empty one ends the text. Once Done or TooLarge, nothing more is
    // added and the same answer comes again.
    Step append(const char *data, qsizetype size);
    // The bytes taken so far.
    qsizetype bytes() const { return m_bytes; }
    // The text, once Done: the same as decodeText of all the pieces at once, however they
    // were cut, malformed UTF-8 included.
    QString takeText();

private:
    void decode(const char *data, qsizetype size);
    void decodePart(const char *data, qsizetype size);

    TextTarget m_target;
    QStringDecoder m_decoder; // stateless: each part is decoded on its own
    QString m_text;
    // The start of a UTF-8 sequence that the next piece may complete.
    QByteArray m_held;
    qsizetype m_limit;
    qsizetype m_bytes = 0;
    bool m_started = false; // a part has been decoded
    std::optional<Step> m_end;
};

// The no-progress deadline of one read: it runs from the request, and every sign of
// progress starts it anew.
class Deadline
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds limit = NoProgressDeadline) : m_limit(limit) {}

    // Starts or restarts the deadline: the owner was asked, or made progress.
    void progress(Clock::time_point now);
    void stop() { m_running = false; }
    bool expired(Clock::time_point now) const;
    // Milliseconds to wait for the owner before the deadline passes, rounded up so that a
    // wake-up never comes early: -1 (wait without end) when not running, 0 when passed.
    int waitMs(Clock::time_point now) const;

private:
    std::chrono::milliseconds m_limit;
    Clock::time_point m_due{};
    bool m_running = false;
};

} // namespace SelectionProtocol
