// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

// The window that has the keyboard focus.
struct FocusedWindow
{
    enum class Kind {
        None,  // no window has it (or the pointer's window, which is not one to type into)
        Own,   // one of Quillet's own windows
        Other, // another program's window
    };
    Kind kind = Kind::None;
    // Its WM_CLASS, as two names: the instance and the class ("xterm", "XTerm"). Empty
    // when the window and its parents carry none.
    QString instanceName;
    QString className;
    // The window's id on the display (0 for none), to tell whether the focus is still where
    // it was: the same window, or one that took its place.
    quint32 id = 0;
};

// What a key grab came to.
enum class KeyGrab {
    Grabbed,     // the key is ours everywhere on the display
    Taken,       // another program holds it
    Unsupported, // the key has no key code on this keyboard, or there is no display
};

// The desktop's keyboard as Quillet uses it to fill other programs' forms: which window has
// the keyboard focus, keystrokes sent to it as if typed, and keys that reach Quillet
// whichever window has the focus. Part of the seam: X11Keyboard is the real one, tests use
// a recording fake. None of it waits on another program: it asks the display server only.
class Keyboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Keyboard() override = default;

    // Whether keystrokes can be sent (on X11: the XTEST extension is there).
    virtual bool canSendKeys() const = 0;
    // Gets ready what sending keystrokes needs and may ask the user about (a desktop
    // portal's permission to type). Called when the user turns on an option that types,
    // never at start-up; a keyboard that needs nothing does nothing.
    virtual void prepare() {}
    // The window that has the keyboard focus now.
    virtual FocusedWindow focusedWindow() = 0;
    // Whether the user holds Shift, Ctrl, Alt, Super or AltGr now, on any keyboard. A
    // keystroke sent while one is held would become another keystroke, so the form filler
    // waits until this is false before it types.
    virtual bool modifiersHeld() = 0;
    // Sends the keystrokes in turn to the focused window, as if typed, each with exactly
    // the modifiers it names, on the keys of the layout in force. Every key it presses it
    // lets go again: no key stays down. It never presses or lets go a key the user holds;
    // the caller sends only once modifiersHeld() is false. Does nothing when keystrokes
    // cannot be sent.
    virtual void sendKeystrokes(const QList<QKeyCombination> &keys) = 0;

    // Makes key reach Quillet from any window (keyPressed), whichever of Caps Lock, Num
    // Lock and Scroll Lock is on, and again after the layout changes. A key that is grabbed
    // already stays so.
    virtual KeyGrab grabKey(QKeyCombination key) = 0;
    // Gives back exactly what was grabbed.
    virtual void ungrabKeys() = 0;

signals:
    // A grabbed key was pressed, with the modifiers it was grabbed with. Once per press:
    // the repeats of a held key are not reported.
    void keyPressed(QKeyCombination key);
};

// The keyboard where keystrokes cannot be sent and no key grabbed: a platform other than
// X11. The options that need them say so when they are turned on.
class NoKeyboard : public Keyboard
{
    Q_OBJECT

public:
    using Keyboard::Keyboard;
    bool canSendKeys() const override { return false; }
    FocusedWindow focusedWindow() override { return {}; }
    bool modifiersHeld() override { return false; }
    void sendKeystrokes(const QList<QKeyCombination> &keys) override { Q_UNUSED(keys); }
    KeyGrab grabKey(QKeyCombination key) override
    {
        Q_UNUSED(key);
        return KeyGrab::Unsupported;
    }
    void ungrabKeys() override {}
};
