// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <QStringList>

#include <atomic>

// The clipboard in memory for tests, with failures that can be injected and a log of what
// the program did to it. Like the X11 clipboard it reads by itself after every change
// (unless notifies is false); its results come at once, on the calling thread.
class FakeClipboard : public Clipboard
{
    Q_OBJECT

public:
    using Clipboard::Clipboard;

    bool clear() override;
    bool setText(const QString &text) override;
    bool setSelectionText(const QString &text) override;
    bool readsByItself() const override { return notifies; }
    void read() override;
    quint64 latestChange() const override { return m_latest.load(); }

    // Sets the clipboard as another program would; read at once when notifies.
    void setFromOutside(const std::optional<QString> &text);
    // The focused program asks for the text and is answered, as a paste does.
    void take() { emit textTaken(); }
    bool textPending() const override { return pending; }
    // What was put here reaches the desktop now (while pending, it has not yet).
    void offer()
    {
        pending = false;
        emit textOffered();
    }
    // Reports a result of the given change as a reader would, also an old one.
    void report(quint64 change, const std::optional<QString> &text, bool tooLarge = false);

    // nullopt when it holds no text at all (cleared, or a picture).
    std::optional<QString> content;
    bool notifies = true;
    bool pending = false;
    bool readFails = false;
    bool writeFails = false;
    bool clearFails = false;
    int reads = 0;
    quint64 change = 0;               // the last change reported
    QStringList log;                  // "clear", "set:<text>", "selection:<text>"
    std::optional<QString> selection; // the primary selection

private:
    std::atomic<quint64> m_latest{0};
};
