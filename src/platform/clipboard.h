// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The system clipboard's text, the one part of the desktop that changes by itself.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clipboard() override = default;

    // Empties the clipboard. False when it could not be done.
    virtual bool clear() = 0;
    // The clipboard's text: the empty text when it holds no text; nullopt when reading
    // failed (another program holds the clipboard, say).
    virtual std::optional<QString> text() = 0;
    // Puts text on the clipboard (also the empty text). False when it could not be done.
    virtual bool setText(const QString &text) = 0;
    // True when changed() is emitted for every change, ours and other programs'. Without
    // it a reader has to poll.
    virtual bool notifiesChanges() const = 0;

signals:
    // The clipboard's content changed (by this program or another one).
    void changed();
};
