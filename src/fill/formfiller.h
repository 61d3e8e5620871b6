// SPDX-License-Identifier: MIT
#pragma once

#include "pad/padfields.h"
#include "platform/keyboard.h"
#include "fill/fillrun.h"
#include "fill/fillsettings.h"
#include "fill/typist.h"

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

    // The form a click on a grab button gives. With Paste on Click a form gets what it
    // needs: the decoded text, and a Shift+click pastes it as written. Without it a plain
    // click copies as written, or decoded when Copy Decoded is on, and a Shift+click the other
    // one. The next-field key always pastes the decoded text.
    FieldForm clickForm(bool shift) const;

    // --- The options of the menu. Each answers whether it is on now. ---
    // Paste on Click and the next-field keys need keystrokes: without them a message box
    // says so once, and the option stays off.
    bool setPasteOnClick(bool on);
    void setTabAfterPaste(bool on);
    void setCopyDecoded(bool on);
    // Replace Field Text: a paste selects the field's old text first (Ctrl+A), so that the
    // paste replaces it; never in a terminal, where Ctrl+A is no selection.
    void setReplaceText(bool on);
    // Grabs the next-field, back and restart keys, or gives them back. A key that another
    // program holds, that is no key, or that is set for two of them, and a [Paste Keys] line
    // that names no key, are named in one message box; the others work. On only while at
    // least one key is grabbed.
    bool setFieldKeys(bool on);

    // --- What happens on the bar ---
    // A PAD file was loaded from path: the order starts from its first step when it is
    // another file than the one loaded before; the same file again (chosen again, dropped
    // again, read anew after a change on disk) keeps the step.
    void padLoaded(const QString &path);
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
    // The button marked as next; FillOrder::Skip when the next step is a skip (a click on
    // the name label); nullopt for none.
    void markChanged(std::optional<int> button);
    // A recording is under way with that many steps so far; nullopt: none.
    void recordingChanged(std::optional<int> steps);
    // The next-field key filled the order's last step, or was pressed after it.
    void orderEnded();
    // The active order, its step or the recording changed: the name label's tooltip line.
    void statusChanged(const QString &status);
    // A setting changed that Quillet.ini keeps.
    void settingsChanged();

private:
    // Tags of the Typist's jobs: a step of the next-field key goes back when it typed nothing.
    enum JobTag { ClickPaste = 0, KeyStep = 1 };

    bool needKeystrokes();
    // Pastes text, which the clipboard holds, into focus with the keystroke its window class
    // asks for (after selecting the old text with Replace Field Text), then Tab when tab is
    // set, once the paste has been taken. False when focus is no other program's window.
    bool paste(const FocusedWindow &focus, const QString &text, bool tab, JobTag tag);
    // Grabs the keys; false when none could be had.
    bool grabKeys();
    // The [Paste Keys] lines that name no key, as lines of the message.
    QStringList pasteKeyProblems() const;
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
    Typist m_typist;
    bool m_padLoaded = false;
    QString m_padPath;
    bool m_keysOn = false;
    std::optional<QKeyCombination> m_next, m_back, m_restart;
};
