// SPDX-License-Identifier: MIT
#include "platform/x11/display.h"

#include <QFile>

#include <xcb/xcb.h>

bool canOpenDisplay(const QString &name)
{
    const QByteArray native = QFile::encodeName(name);
    xcb_connection_t *connection =
        xcb_connect(native.isEmpty() ? nullptr : native.constData(), nullptr);
    const bool opened = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return opened;
}
