// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Which keystroke pastes in a window, by its WM_CLASS. Most programs paste with Ctrl+V;
// terminals take Ctrl+V as a control character and paste with Ctrl+Shift+V or, in xterm and
// rxvt, with Shift+Insert (which pastes the primary selection there: see usesPrimary).
// Keystrokes are QKeySequence's portable text ("Ctrl+Shift+V").
class PasteKeys
{
public:
    // One line of the user's list: a WM_CLASS name (either of its two parts, the instance
    // or the class, without regard to case) and its keystroke.
    struct Entry
    {
        QString windowClass;
        QString keystroke;
        bool operator==(const Entry &) const = default;
    };

    static const QString DefaultKeystroke; // "Ctrl+V"

    // The terminals known out of the box.
    static QList<Entry> builtIn();

    // The user's entries come before the built-in ones, so that they can change those too.
    explicit PasteKeys(QList<Entry> userEntries = {});

    // The keystroke for a window of that WM_CLASS (instance and class name); Ctrl+V when
    // neither part is listed. An entry with an empty keystroke is skipped.
    QString keystrokeFor(const QString &instanceName, const QString &className) const;

    // Whether keystroke pastes the primary selection rather than the clipboard in the
    // terminals that use it: the text must then be offered as the primary selection too.
    static bool usesPrimary(const QString &keystroke);

private:
    QList<Entry> m_entries;
};
