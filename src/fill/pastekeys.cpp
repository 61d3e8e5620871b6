// SPDX-License-Identifier: MIT
#include "fill/pastekeys.h"

// The keystroke keystrokeFor returns whenever no entry with a non-blank keystroke matches either
// part of the window's WM_CLASS.
const QString PasteKeys::DefaultKeystroke = QStringLiteral("Ctrl+V");

// Built anew on each call; the constructor appends this list after the user's entries, so a user
// line for one of these classes is found first and wins.
QList<PasteKeys::Entry> PasteKeys::builtIn()
{
    const QString ctrlShiftV = QStringLiteral("Ctrl+Shift+V");
    const QString shiftIns = QStringLiteral("Shift+Ins");
    return {
        // xterm and rxvt bind no key to the clipboard; Shift+Insert pastes the primary
        // selection.
        {QStringLiteral("XTerm"), shiftIns},
        {QStringLiteral("UXTerm"), shiftIns},
        {QStringLiteral("URxvt"), shiftIns},
        {QStringLiteral("Rxvt"), shiftIns},
        {QStringLiteral("Gnome-terminal"), ctrlShiftV},
        {QStringLiteral("org.gnome.Console"), ctrlShiftV},
        {QStringLiteral("kgx"), ctrlShiftV},
        {QStringLiteral("konsole"), ctrlShiftV},
        {QStringLiteral("Xfce4-terminal"), ctrlShiftV},
        {QStringLiteral("Mate-terminal"), ctrlShiftV},
        {QStringLiteral("Lxterminal"), ctrlShiftV},
        {QStringLiteral("qterminal"), ctrlShiftV},
        {QStringLiteral("Terminator"), ctrlShiftV},
        {QStringLiteral("Tilix"), ctrlShiftV},
        {QStringLiteral("terminology"), ctrlShiftV},
        {QStringLiteral("Alacritty"), ctrlShiftV},
        {QStringLiteral("kitty"), ctrlShiftV},
        {QStringLiteral("foot"), ctrlShiftV},
        {QStringLiteral("org.wezfurlong.wezterm"), ctrlShiftV},
        {QStringLiteral("st-256color"), ctrlShiftV},
    };
}

PasteKeys::PasteKeys(QList<Entry> userEntries) : m_entries(std::move(userEntries))
{
    // The built-in entries go after the user's, and keystrokeFor stops at the first match, so a
    // user line for a class below replaces the built-in keystroke.
    m_entries.append(builtIn());
}

// Walks the entries in order and returns the first one matching the class or the instance name,
// ignoring case: instance "xterm" with class "XTerm" matches the "XTerm" entry and gives
// "Shift+Ins".
QString PasteKeys::keystrokeFor(const QString &instanceName, const QString &className) const
{
    for (const Entry &entry : m_entries) {
        // An entry with a blank keystroke or an empty class is passed over, so it never matches an
        // empty WM_CLASS part and the search goes on to a later entry or the default.
        if (entry.keystroke.trimmed().isEmpty() || entry.windowClass.isEmpty())
            continue;
        if (entry.windowClass.compare(className, Qt::CaseInsensitive) == 0 ||
            entry.windowClass.compare(instanceName, Qt::CaseInsensitive) == 0)
            return entry.keystroke.trimmed();
    }
    return DefaultKeystroke;
}

bool PasteKeys::usesPrimary(const QString &keystroke)
{
    // All spaces are dropped before comparing, so " Shift + Insert " and "shift+ins" both count;
    // every other keystroke, "Ctrl+Shift+V" among them, gives false.
    const QString k = keystroke.simplified().remove(u' ');
    return k.compare(QStringLiteral("Shift+Ins"), Qt::CaseInsensitive) == 0 ||
           k.compare(QStringLiteral("Shift+Insert"), Qt::CaseInsensitive) == 0;
}
