// SPDX-License-Identifier: MIT
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// What every clipboard reader holds to, whatever the desktop.
namespace ClipboardLimits {

// How long an owner may go without progress (an answer, or the next part of a large text)
// before the read is given up as failed. Owners answer within milliseconds; one that has
// not answered after a second is hung, or busy with something else.
inline constexpr std::chrono::milliseconds NoProgressDeadline{1000};

// Largest text accepted, in bytes as the owner sends them: a guard against an owner that
// sends without end, and the bound of what a text may cost in memory. Far above any text
// a person copies; the README names it.
inline constexpr qsizetype MaxTextBytes = qsizetype(128) << 20;

} // namespace ClipboardLimits

// One read of the clipboard's text.
struct ClipboardText
{
    // The change this read belongs to. Changes count up from 1 in the order they happened,
    // so a result with a smaller number is older than one with a larger number.
    quint64 change = 0;
    // The text; the empty text when the clipboard holds no text; nullopt when reading
    // failed (the owner did not answer in time, say).
    std::optional<QString> text;
    // When reading failed: because the text passed the limit of what is read.
    bool tooLarge = false;
};
Q_DECLARE_METATYPE(ClipboardText)

// The system clipboard's text, the one part of the desktop that changes by itself.
//
// Reading is asynchronous: another program owns the clipboard's content and may answer
// late or never, and the thread that asks must not wait for it.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clipboard() override = default;

    // Empties the clipboard. False when it could not be done.
    virtual bool clear() = 0;
    // Puts text on the clipboard (also the empty text). False when it could not be done.
    virtual bool setText(const QString &text) = 0;
    // Offers text as the primary selection too, which some terminals paste with
    // Shift+Insert. False where the desktop has no such selection.
    virtual bool setSelectionText(const QString &text)
    {
        Q_UNUSED(text);
        return false;
    }

    // True when the clipboard reads its text by itself after every change (this program's
    // and other programs') and reports each by textRead(). Otherwise nothing is read until
    // read() asks.
    virtual bool readsByItself() const = 0;
    // Reads the text as a change of its own; the result comes by textRead(), at once or
    // later. Asked once at the start, it gives the text that the clipboard already holds.
    virtual void read() = 0;
    // True while a text put here has not yet reached the desktop: a clipboard that hands it
    // over on a thread of its own (Wayland's) may still be on its way, and a paste
    // keystroke sent meanwhile, on another connection, could paste the text before it.
    // textOffered() says when it has arrived. Any thread.
    virtual bool textPending() const { return false; }
    // The number of the latest change known, also of one whose read is still under way.
    // A result of an older change is stale. Any thread.
    virtual quint64 latestChange() const = 0;

signals:
    // The result of a read. It may be emitted on a thread of the clipboard's own: a
    // receiver connected directly runs on that thread (the preparer only puts the result
    // in its mailbox there), one connected the default way gets it queued through its own
    // thread's event loop. Results come in the order of their changes; a read that a newer
    // change overtook may never be reported.
    void textRead(const ClipboardText &result);
    // Another program asked for the text this program put on the clipboard (or offered as
    // the primary selection) and has been answered: a paste was taken. On the GUI thread.
    // The clipboards that cannot tell never emit it.
    void textTaken();
    // The texts put here have all reached the desktop (textPending() is false). On the GUI
    // thread.
    void textOffered();
};
