// SPDX-License-Identifier: MIT
#pragma once

#include "pad/padfields.h"
#include "platform/keyboard.h"
#include "fill/fillrun.h"
#include "fill/fillsettings.h"

#include <QObject>

#include <functional>
#include <optional>

class Clipboard;
class Desktop;

// Filling another program's form from the bar: the paste after a click, Tab after the
// paste, the swap of the two forms of a field, fill orders (recorded, chosen, stepped
// through) and the global next-field, back and restart keys. Plain logic over the seam:
// the keyboard, the clipboard and the desktop's message boxes are passed in, and the bar
// follows markChanged() and statusChanged().
//
// A paste goes only to another program's window: when the focus is in one of Quillet's
// own windows, or no window has it, a click only copies and a key does nothing.
class FormFiller : public QObject
{
    Q_OBJECT

public:
    // askName asks the user for a new order's name (the suggestion filled in); nullopt
    // when the user cancelled.
    using AskName = std::function<std::optional<QString>(const QString &suggestion)>;

    FormFiller(Keyboard &keyboard, Clipboard &clipboard, Desktop &desktop, const PadFields &pad,
               AskName askName, QObject *parent = nullptr);

    // Takes the settings read at start-up: the options, the orders and the active one.
    void begin(FillSettings settings);
    // Grabs the keys when the settings have them on; a key that cannot be had is named in
    // a message box, so this waits until the bar shows.
    void grabStoredKeys();
    FillSettings &settings() { return m_settings; }
    const FillRun &run() const { return m_run; }

    // The form a plain click copies: as written, or decoded when Copy Decoded is on; a
    // Shift+click copies the other one.
    FieldForm clickForm(bool shift) const;

    // --- The options of the menu. Each answers whether it is on now. ---
    // Paste on Click and the next-field keys need keystrokes: without them a message box
    // says so once, and the option stays off.
    bool setPasteOnClick(bool on);
    void setTabAfterPaste(bool on);
    void setCopyDecoded(bool on);
    // Grabs the next-field, back and restart keys, or gives them back. A key that another
    // program holds, or that is no key, is named in one message box; the others work.
    bool setFieldKeys(bool on);

    // --- What happens on the bar ---
    // A PAD file was loaded: the order starts from its first step.
    void padLoaded();
    // Grab button index copied its field in form: pasted into the focused window when
    // Paste on Click is on; a step of a recording; the marked button moves on.
    void fieldCopied(int index, FieldForm form);
    // A click on the name label: a skip step while recording.
    void nameClicked();

    // --- Fill orders ---
    void chooseOrder(const QString &name); // empty: none
    void deleteOrder(const QString &name);
    void startRecording();
    // Asks for a name and saves the recorded steps as an order, which becomes the active
    // one. Nothing is saved when the user cancels or no step was recorded.
    void stopRecording();
    bool isRecording() const { return m_recording.has_value(); }
    // The steps recorded so far.
    QList<int> recordedSteps() const { return m_recording.value_or(QList<int>()); }

    // --- The keys ---
    void nextField();
    void backField();
    void restartOrder();

signals:
    // The button marked as next, or none.
    void markChanged(std::optional<int> button);
    // The active order, its step or the recording changed: the name label's tooltip line.
    void statusChanged(const QString &status);
    // A setting changed that Quillet.ini keeps.
    void settingsChanged();

private:
    bool needKeystrokes();
    // Pastes the clipboard, which holds text, into focus with the keystroke its window
    // class asks for, then Tab when tab is set. False when focus is no other program's
    // window.
    bool paste(const FocusedWindow &focus, const QString &text, bool tab);
    void grabKeys();
    void onKey(QKeyCombination key);
    void notify();

    Keyboard &m_keyboard;
    Clipboard &m_clipboard;
    Desktop &m_desktop;
    const PadFields &m_pad;
    AskName m_askName;
    FillSettings m_settings;
    FillRun m_run;
    std::optional<QList<int>> m_recording;
    bool m_padLoaded = false;
    bool m_keysOn = false;
    std::optional<QKeyCombination> m_next, m_back, m_restart;
};
