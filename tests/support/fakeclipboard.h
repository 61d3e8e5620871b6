// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <QStringList>

// The clipboard in memory for tests, with failures that can be injected and a log of what
// the program did to it.
class FakeClipboard : public Clipboard
{
    Q_OBJECT

public:
    using Clipboard::Clipboard;

    bool clear() override;
    std::optional<QString> text() override;
    bool setText(const QString &text) override;
    bool notifiesChanges() const override { return notifies; }

    // Sets the clipboard as another program would and tells listeners.
    void setFromOutside(const std::optional<QString> &text);

    // nullopt when it holds no text at all (cleared, or a picture).
    std::optional<QString> content;
    bool notifies = true;
    bool readFails = false;
    bool writeFails = false;
    bool clearFails = false;
    int reads = 0;
    QStringList log; // "clear", "set:<text>"
};
