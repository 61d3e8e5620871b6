// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Clipboard;

// Types into another program's window on the form filler's behalf, one paste at a time and
// in the order asked, without ever waiting on the GUI thread:
//
// - it types only once the user has let go of every modifier (a keystroke sent while the
//   Ctrl and Alt of the next-field key are still down would become another keystroke), and
//   gives up, typing nothing, when one is still held after ModifierWait;
// - just before each keystroke goes out it asks for the focused window again, and types
//   nothing when that is no longer the window that had the focus when the paste was asked
//   for (it closed, or the user went elsewhere);
// - a keystroke marked afterPaste (the Tab after a paste) goes out only once the focused
//   program has asked for the pasted text and been answered (Clipboard::textTaken), or after
//   PasteWait: a terminal asks for the text only after the keystroke, and a Tab queued
//   before that would arrive first.
//
// While nothing is asked for it does nothing at all: the polling timer runs only while a
// paste waits for the user's modifiers.
class Typist : public QObject
{
    Q_OBJECT

public:
    static constexpr int ModifierWaitMs = 1000;
    static constexpr int PasteWaitMs = 500;
    static constexpr int PollMs = 10;

    struct Stroke
    {
        QList<QKeyCombination> keys;
        bool afterPaste = false; // waits until the paste before it has been taken
    };
    struct Job
    {
        quint32 window = 0; // the window that had the focus when the paste was asked for
        // The text the paste must find: put on the clipboard again before the first stroke
        // when a later paste has replaced it meanwhile; nullopt for keystrokes that paste
        // nothing (the Tab of a skip step).
        std::optional<QString> text;
        bool primary = false; // the text is offered as the primary selection too
        QList<Stroke> strokes;
        int tag = 0; // the caller's own number, given back by dropped()
    };

    Typist(Keyboard &keyboard, Clipboard &clipboard, QObject *parent = nullptr);

    // Types job after the ones before it. The clipboard already holds job's text, and the
    // primary selection too for a primary job (the caller put them there); with nothing before it
    // and no modifier held, the first stroke goes out at once.
    void type(Job job);
    // Whether a job is waiting or under way.
    bool isBusy() const { return !m_queue.isEmpty(); }

signals:
    // The job of that tag typed nothing from the stroke it had reached on (why is in the
    // log): a modifier was held too long, or the focus had moved.
    void dropped(int tag);

private:
    void proceed();
    bool sendStroke(); // false while it waits
    void drop(const char *why);
    void onTaken();
    void onOffered();

    Keyboard &m_keyboard;
    Clipboard &m_clipboard;
    QList<std::pair<quint64, Job>> m_queue; // each job with its serial number
    quint64 m_serial = 0;
    quint64 m_onClipboard = 0; // the serial of the job whose text the clipboard holds
    int m_stroke = 0;          // the first job's stroke that goes out next
    bool m_proceeding = false;
    // The modifiers' wait: its deadline, and the timer that asks again while one is held.
    std::optional<QDeadlineTimer> m_modifierDeadline;
    QTimer m_poll;
    // The paste's wait: armed as the paste goes out, taken once the program has its text.
    bool m_armed = false;
    bool m_taken = false;
    bool m_waitingForPaste = false;
    QTimer m_pasteBound;
    // The text's wait: a job's text must have reached the desktop before its keystrokes.
    bool m_waitingForOffer = false;
    quint64 m_offerWaitedFor = 0; // the serial of the job that waited last
    QTimer m_offerBound;
};
