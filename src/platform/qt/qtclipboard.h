// SPDX-License-Identifier: MIT
#pragma once

#include "platform/clipboard.h"

// The system clipboard through QClipboard.
class QtClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(QObject *parent = nullptr);

    bool clear() override;
    // Never nullopt: Qt hands back the empty text when the clipboard cannot be read.
    std::optional<QString> text() override;
    bool setText(const QString &text) override;
    bool notifiesChanges() const override;
};
