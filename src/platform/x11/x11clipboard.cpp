// SPDX-License-Identifier: MIT
#include "platform/x11/x11clipboard.h"

#include "platform/x11/x11selectionreader.h"

#include <QClipboard>
#include <QGuiApplication>

X11Clipboard::X11Clipboard(QObject *parent) : Clipboard(parent)
{
    qRegisterMetaType<ClipboardText>();
}

X11Clipboard::~X11Clipboard()
{
    // The reader's thread ends before the object whose signal it emits.
    m_reader.reset();
}

std::unique_ptr<X11Clipboard> X11Clipboard::create(QObject *parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(parent));
    X11Clipboard *self = clipboard.get();
    clipboard->m_reader = X11SelectionReader::open(
        [self](const ClipboardText &result) { emit self->textRead(result); });
    if (!clipboard->m_reader)
        return nullptr;
    return clipboard;
}

bool X11Clipboard::clear()
{
    QGuiApplication::clipboard()->clear();
    return true;
}

bool X11Clipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool X11Clipboard::setSelectionText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return false;
    clipboard->setText(text, QClipboard::Selection);
    return true;
}

quint64 X11Clipboard::latestChange() const
{
    return m_reader->latestChange();
}

void X11Clipboard::read()
{
    m_reader->readAgain();
}
