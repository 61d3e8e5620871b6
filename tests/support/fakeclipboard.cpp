// SPDX-License-Identifier: MIT
#include "support/fakeclipboard.h"

bool FakeClipboard::clear()
{
    log << QStringLiteral("clear");
    if (clearFails)
        return false;
    content.reset();
    return true;
}

std::optional<QString> FakeClipboard::text()
{
    ++reads;
    if (readFails)
        return std::nullopt;
    return content.value_or(QString());
}

bool FakeClipboard::setText(const QString &text)
{
    log << QStringLiteral("set:") + text;
    if (writeFails)
        return false;
    content = text;
    return true;
}

void FakeClipboard::setFromOutside(const std::optional<QString> &text)
{
    content = text;
    emit changed();
}
