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

void QtClipboard::read()
{
    emit textRead({++m_change, QGuiApplication::clipboard()->text()});
}
