// SPDX-License-Identifier: MIT
#include "platform/qt/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QtClipboard::QtClipboard(QObject *parent) : Clipboard(parent) {}

bool QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

bool QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool QtClipboard::setSelectionText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Where the platform has no selection clipboard, false tells the caller that the text went
    // nowhere; it is not put on the main clipboard instead.
    if (!clipboard->supportsSelection())
        return false;
    clipboard->setText(text, QClipboard::Selection);
    return true;
}

void QtClipboard::read()
{
    // The pre-increment makes the first read carry 1 and each later read the next number, so
    // latestChange() after a read equals the number that read emitted.
    emit textRead({++m_change, QGuiApplication::clipboard()->text()});
}
