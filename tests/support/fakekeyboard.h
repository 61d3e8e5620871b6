// SPDX-License-Identifier: MIT
#pragma once

#include "platform/keyboard.h"

#include <QKeySequence>
#include <QSet>
#include <QStringList>

#include <functional>

// The keyboard for tests: the focused window is whatever the test says, keystrokes are
// recorded as text ("Ctrl+V"), and keys are grabbed unless the test says another program
// holds them. press() stands for the user pressing a grabbed key.
class FakeKeyboard : public Keyboard
{
    Q_OBJECT

public:
    using Keyboard::Keyboard;

    bool canSendKeys() const override { return sendsKeys; }
    void prepare() override { ++prepared; }
    FocusedWindow focusedWindow() override
    {
        ++focusQueries;
        return focus;
    }
    bool modifiersHeld() override
    {
        if (heldFor > 0) {
            --heldFor;
            return true;
        }
        return held;
    }
    void sendKeystrokes(const QList<QKeyCombination> &keys) override
    {
        if (!sendsKeys)
            return;
        QStringList texts;
        for (const QKeyCombination key : keys)
            texts << QKeySequence(key).toString(QKeySequence::PortableText);
        sent << texts.join(u' ');
        if (onSend)
            onSend(sent.last());
    }
    KeyGrab grabKey(QKeyCombination key) override
    {
        const QString text = QKeySequence(key).toString(QKeySequence::PortableText);
        if (takenByOthers.contains(text))
            return KeyGrab::Taken;
        grabbed.insert(text);
        return KeyGrab::Grabbed;
    }
    void ungrabKeys() override { grabbed.clear(); }

    // The user presses a key (portable text); only a grabbed key reaches the program.
    bool press(const QString &text)
    {
        if (!grabbed.contains(text))
            return false;
        emit keyPressed(QKeySequence::fromString(text, QKeySequence::PortableText)[0]);
        return true;
    }

    bool sendsKeys = true;
    FocusedWindow focus{FocusedWindow::Kind::Other, QStringLiteral("form"), QStringLiteral("Form"),
                        0x400001};
    int focusQueries = 0;
    // How often the filler got the keyboard ready (the user turned on what types).
    int prepared = 0;
    // The user holds a modifier: for good while held, or for the next heldFor questions.
    bool held = false;
    int heldFor = 0;
    QSet<QString> takenByOthers;
    QSet<QString> grabbed;
    // One entry per sendKeystrokes call: its keystrokes joined by blanks ("Ctrl+A Ctrl+V").
    QStringList sent;
    // Called with each entry of sent as it is made: the program on the other side.
    std::function<void(const QString &keys)> onSend;
};
