// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

#include <atomic>

// The system clipboard through QClipboard alone, where no change notices reach a reader
// of its own (another platform, an X server without XFixes, the offscreen tests). Reads
// are made on the calling thread, which waits for the owner: a reader polls with read().
class QtClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject *parent = nullptr);

    bool clear() override;
    bool setText(const QString &text) override;
    bool setSelectionText(const QString &text) override;
    bool readsByItself() const override { return false; }
    // Reads at once and emits textRead() before it returns. Never fails: Qt hands back the
    // empty text when the clipboard cannot be read.
    void read() override;
    quint64 latestChange() const override { return m_change.load(); }

private:
    std::atomic<quint64> m_change{0};
};
