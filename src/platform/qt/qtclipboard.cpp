// SPDX-License-Identifier: MIT
#include "platform/qt/qtclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

QtClipboard::QtClipboard(QObject *parent) : Clipboard(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &Clipboard::changed);
}

bool QtClipboard::clear()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

std::optional<QString> QtClipboard::text()
{
    return QGuiApplication::clipboard()->text();
}

bool QtClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool QtClipboard::notifiesChanges() const
{
    // xcb hears of other programs' clipboards through XFixes; offscreen has only the
    // program's own clipboard, whose every change Qt reports.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}
