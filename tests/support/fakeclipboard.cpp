// SPDX-License-Identifier: MIT
#include "support/fakeclipboard.h"

bool FakeClipboard::clear()
{
    // The call is logged before the failure check, so a failed clear still shows up in log.
    log << QStringLiteral("clear");
    if (clearFails)
        return false;
    content.reset();
    return true;
}

bool FakeClipboard::setText(const QString &text)
{
    log << QStringLiteral("set:") + text;
    if (writeFails)
        return false;
    content = text;
    return true;
}

void FakeClipboard::read()
{
    ++reads;
    // Each read reports the change after the last reported one; readFails gives nullopt, while an
    // empty clipboard reads as an empty string.
    report(change + 1,
           readFails ? std::nullopt : std::optional<QString>(content.value_or(QString())));
}

void FakeClipboard::setFromOutside(const std::optional<QString> &text)
{
    content = text;
    if (notifies)
        read();
}

void FakeClipboard::report(quint64 of, const std::optional<QString> &text, bool tooLarge)
{
    // change only moves forward: after change 5, report(3, …) keeps change at 5 but still emits
    // the result of 3.
    change = std::max(change, of);
    m_latest = change;
    emit textRead({of, text, tooLarge});
}
