// SPDX-License-Identifier: MIT
#pragma once

#include "platform/profile.h"
#include "fill/fillorder.h"
#include "fill/pastekeys.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// The settings of filling forms and the last PAD file, in sections of their own beside the
// six rows of the bars:
//
//   [Fill]
//   PasteOnClick=True
//   TabAfterPaste=True
//   CopyDecoded=False
//   FieldKeys=True
//   ReplaceText=True
//   NextFieldKey=Ctrl+Alt+N
//   BackKey=Ctrl+Alt+B
//   RestartKey=Ctrl+Alt+R
//   ActiveOrder=Example Site
//   [Fill Orders]
//   Example Site=Title,Ver,Auth,skip,@,Site,45
//   [Paste Keys]
//   Sakura=Ctrl+Shift+V
//   [PAD File]
//   LastLoaded="Alpha Tool.xml"
//
// Booleans are True/False, keys QKeySequence's portable text. [Paste Keys] is the user's own
// list of paste keystrokes by WM_CLASS, read and never written. A setting is written only
// once it differs from its default or was in the file: a user who turns nothing on finds no
// new line in Quillet.ini (the last file apart).
struct FillSettings
{
    static const QString DefaultNextFieldKey; // Ctrl+Alt+N
    static const QString DefaultBackKey;      // Ctrl+Alt+B
    static const QString DefaultRestartKey;   // Ctrl+Alt+R

    bool pasteOnClick = false;
    bool tabAfterPaste = false;
    bool copyDecoded = false;
    bool fieldKeys = false;   // the next-field, back and restart keys are grabbed
    bool replaceText = false; // a paste selects the field's old text first (not in terminals)
    QString nextFieldKey = DefaultNextFieldKey;
    QString backKey = DefaultBackKey;
    QString restartKey = DefaultRestartKey;
    QString activeOrder; // empty: none
    QList<FillOrder> orders;
    QList<PasteKeys::Entry> pasteKeys;
    QByteArray lastPadFile; // the loaded file's name in "Local PADs", as its bytes

    // Orders deleted since they were read: their lines go at the next save.
    QStringList deletedOrders;
    // The keys ("Section/Key") written whatever their value: those that were in the file or
    // have had another value than the default.
    QSet<QByteArray> kept;

    // The order of that name (without regard to case, as Quillet.ini matches keys), or
    // nullptr.
    const FillOrder *order(const QString &name) const;
    // Adds order, or replaces the one of the same name.
    void saveOrder(const FillOrder &order);
    void deleteOrder(const QString &name);

    // Reads every fill setting. A value that is no Boolean keeps the default; an order's
    // entry that names no button is left out and logged, and an order left with no step
    // at all is ignored with a log line. An active order that is not stored is dropped.
    static FillSettings read(const QString &iniPath);
    static FillSettings read(const QString &iniPath, const Settings::ProfileAccess &profile,
                             const std::function<QList<QByteArray>(const QByteArray &section,
                                                                   const QString &iniPath)> &keys);

    // The values a save writes, after the six rows. A key written once is written at every
    // later save too, so that going back to its default is kept as well.
    QList<ProfileValue> rows();
};
