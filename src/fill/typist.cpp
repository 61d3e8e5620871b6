// SPDX-License-Identifier: MIT
#include "fill/typist.h"

#include "platform/clipboard.h"
#include "platform/logging.h"

#include <QKeySequence>

Typist::Typist(Keyboard &keyboard, Clipboard &clipboard, QObject *parent)
    : QObject(parent), m_keyboard(keyboard), m_clipboard(clipboard)
{
    // The poll timer only runs proceed again while a modifier is held; sendStroke restarts it on
    // each such check.
    m_poll.setSingleShot(true);
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &Typist::proceed);
    m_pasteBound.setSingleShot(true);
    m_pasteBound.setInterval(PasteWaitMs);
    // When the paste is not taken in time the job goes on as if it had been, and disarming here
    // makes a textTaken that comes later count for nothing.
    connect(&m_pasteBound, &QTimer::timeout, this, [this] {
        qCInfo(lcFill, "the paste was not taken within %d ms: going on", PasteWaitMs);
        m_waitingForPaste = false;
        m_armed = false;
        proceed();
    });
    connect(&m_clipboard, &Clipboard::textTaken, this, &Typist::onTaken);
    m_offerBound.setSingleShot(true);
    m_offerBound.setInterval(PasteWaitMs);
    // A clipboard that never reports the offer holds the queue up for at most PasteWaitMs per job.
    connect(&m_offerBound, &QTimer::timeout, this, [this] {
        qCInfo(lcFill, "the text did not reach the desktop within %d ms: going on", PasteWaitMs);
        m_waitingForOffer = false;
        proceed();
    });
    connect(&m_clipboard, &Clipboard::textOffered, this, &Typist::onOffered);
}

void Typist::onOffered()
{
    // Offers reported while no job waits for one, such as a text set by sendStroke itself, are
    // ignored.
    if (!m_waitingForOffer)
        return;
    m_offerBound.stop();
    m_waitingForOffer = false;
    proceed();
}

void Typist::type(Job job)
{
    // Serials start at 1, so 0 in m_onClipboard and m_offerWaitedFor matches no job; a job with
    // text takes the clipboard's ownership because the caller has just put its text there.
    const quint64 serial = ++m_serial;
    if (job.text)
        m_onClipboard = serial;
    m_queue.append({serial, std::move(job)});
    proceed();
}

void Typist::onTaken()
{
    // Counts only while a stroke that a paste follows is armed; m_taken is set even when the
    // report comes during sendKeystrokes, before m_waitingForPaste is set, and sendStroke then
    // goes on without waiting.
    if (!m_armed)
        return;
    m_taken = true;
    if (m_waitingForPaste) {
        m_pasteBound.stop();
        m_waitingForPaste = false;
        m_armed = false;
        proceed();
    }
}

void Typist::proceed()
{
    // A keystroke may make the clipboard report at once (a fake does): the loop below goes on.
    if (m_proceeding)
        return;
    // Guards against re-entry from a signal emitted inside sendStroke; the running loop picks the
    // work up.
    m_proceeding = true;
    while (!m_queue.isEmpty() && !m_waitingForPaste && !m_waitingForOffer) {
        // A job whose strokes have all gone out is removed, and the next job starts from its first
        // stroke.
        if (m_stroke >= m_queue.front().second.strokes.size()) {
            m_queue.removeFirst();
            m_stroke = 0;
            continue;
        }
        if (!sendStroke())
            break;
    }
    m_proceeding = false;
}

bool Typist::sendStroke()
{
    const auto &[serial, job] = m_queue.front();
    // The deadline starts at the first look at a stroke and is reset once no modifier is held, so
    // each stroke gets its own ModifierWaitMs.
    if (!m_modifierDeadline)
        m_modifierDeadline = QDeadlineTimer(ModifierWaitMs);
    if (m_keyboard.modifiersHeld()) {
        if (m_modifierDeadline->hasExpired()) {
            drop("a modifier key was still held");
            // True so that the loop goes on to the next job.
            return true;
        }
        m_poll.start();
        return false;
    }
    m_modifierDeadline.reset();

    const FocusedWindow focus = m_keyboard.focusedWindow();
    if (focus.kind != FocusedWindow::Kind::Other || focus.id != job.window) {
        drop("the keyboard focus is no longer in the window it was in");
        return true;
    }
    const Stroke &stroke = job.strokes[m_stroke];
    // Job 1 pasted "a", then job 2 put "b" on the clipboard: before job 1's first stroke "a" is
    // set again, and job 1 owns the clipboard.
    if (job.text && m_onClipboard != serial) {
        // A later paste put its own text there meanwhile (the caller offered the primary
        // selection with the clipboard; so does this).
        m_clipboard.setText(*job.text);
        if (job.primary)
            m_clipboard.setSelectionText(*job.text);
        m_onClipboard = serial;
    }
    // Once a job: after the bound it goes on.
    if (job.text && m_stroke == 0 && m_clipboard.textPending() && m_offerWaitedFor != serial) {
        m_offerWaitedFor = serial;
        m_waitingForOffer = true;
        m_offerBound.start();
        return false;
    }
    // For strokes [Ctrl+V] then [Tab, afterPaste], at stroke 0 pasteFollows is true: the wait is
    // armed before the paste goes out so that an immediate textTaken is caught.
    const bool pasteFollows =
        m_stroke + 1 < job.strokes.size() && job.strokes[m_stroke + 1].afterPaste;
    if (pasteFollows) {
        m_armed = true;
        m_taken = false;
    }
    m_keyboard.sendKeystrokes(stroke.keys);
    ++m_stroke;
    if (pasteFollows && !m_taken) {
        m_waitingForPaste = true;
        m_pasteBound.start();
        return false;
    }
    m_armed = false;
    return true;
}

void Typist::drop(const char *why)
{
    // Logs the keys still unsent, from m_stroke on, then removes the job and clears the modifier
    // and paste waits before telling the caller its tag.
    const auto &[serial, job] = m_queue.front();
    QStringList keys;
    for (int i = m_stroke; i < job.strokes.size(); ++i) {
        for (const QKeyCombination key : job.strokes[i].keys)
            keys << QKeySequence(key).toString(QKeySequence::PortableText);
    }
    qCWarning(lcFill).noquote() << QString::fromLatin1(why) + QStringLiteral(": typed nothing (") +
                                       keys.join(u' ') + u')';
    const int tag = job.tag;
    m_queue.removeFirst();
    m_stroke = 0;
    m_modifierDeadline.reset();
    m_armed = false;
    emit dropped(tag);
}
