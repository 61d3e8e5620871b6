// SPDX-License-Identifier: MIT
#include "platform/x11/x11clipboard.h"

#include "platform/logging.h"
#include "platform/x11/selectionprotocol.h"
#include "platform/x11/x11selectionreader.h"
#include "platform/x11/xcbreply.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Requests name few distinct targets; a client that asks for ever new ones only empties
// the names known so far.
constexpr qsizetype MaxAtomNames = 256;

} // namespace

X11Clipboard::X11Clipboard(QObject *parent, xcb_connection_t *connection, quint32 clipboardAtom)
    : Clipboard(parent), m_connection(connection), m_clipboardAtom(clipboardAtom)
{
    qRegisterMetaType<ClipboardText>();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Clipboard::~X11Clipboard()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // The reader's thread ends before the object whose signal it emits.
    m_reader.reset();
}

std::unique_ptr<X11Clipboard> X11Clipboard::create(QObject *parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    static constexpr char clipboardName[] = "CLIPBOARD";
    const XcbReply<xcb_intern_atom_reply_t> clipboardAtom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, sizeof clipboardName - 1, clipboardName), nullptr));
    if (!clipboardAtom)
        return nullptr;
    std::unique_ptr<X11Clipboard> clipboard(new X11Clipboard(parent, c, clipboardAtom->atom));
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

QByteArray X11Clipboard::atomName(quint32 atom)
{
    if (const auto known = m_atomNames.constFind(atom); known != m_atomNames.cend())
        return *known;
    // A round trip to the X server alone, once for each target: atoms never change their
    // names while the server runs.
    // A requestor may name an atom that does not exist: its error is nobody's business.
    xcb_generic_error_t *error = nullptr;
    const XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), &error));
    std::free(error);
    QByteArray name;
    if (reply) {
        name = QByteArray(xcb_get_atom_name_name(reply.get()),
                          xcb_get_atom_name_name_length(reply.get()));
    }
    if (m_atomNames.size() >= MaxAtomNames)
        m_atomNames.clear();
    m_atomNames.insert(atom, name);
    return name;
}

bool X11Clipboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
    // Qt's connection also answers for drag and drop (XdndSelection): not a paste.
    if (request->selection != m_clipboardAtom && request->selection != XCB_ATOM_PRIMARY)
        return false;
    // This program's own reader reads what this program put on the clipboard.
    if (m_reader->isOwnWindow(request->requestor))
        return false;
    const QByteArray target = atomName(request->target);
    const bool paste = SelectionProtocol::takesText(target);
    qCDebug(lcClipboard, "selection request: %s for %s from window 0x%x%s",
            request->selection == XCB_ATOM_PRIMARY ? "PRIMARY" : "CLIPBOARD", target.constData(),
            request->requestor, paste ? ": a paste" : "");
    if (paste) {
        // Qt answers the request when this filter returns, in the same dispatch: the
        // signal comes after the answer has gone.
        QMetaObject::invokeMethod(this, &Clipboard::textTaken, Qt::QueuedConnection);
    }
    return false;
}
