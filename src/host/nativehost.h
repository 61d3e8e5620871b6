// SPDX-License-Identifier: MIT
#pragma once

#include "host/hostrequests.h"
#include "platform/filelocations.h"

#include <QJsonObject>
#include <QString>

// Quillet as the native messaging host that a browser starts for the extension: no window,
// no display; it reads requests on its standard input and answers on its standard output
// until the browser closes the pipe.
namespace NativeHost {

inline const QString NotRunningNotice =
    QStringLiteral("Quillet is not running: the fields come from the file it last loaded.");

// Serves requests read from the file descriptor in, answers written to out, until in ends
// (0), or out is closed or fails (1). A request cut short by the end of in is answered
// before the host ends.
int serve(int in, int out, const HostRequests::Context &context);

// The answer to "fields" from Quillet.ini's last file in padsFolder, in the description
// language chosen there: read-only, "source" "settings", with NotRunningNotice.
QJsonObject fieldsFromSettings(const QString &iniPath, const QString &padsFolder);

// The answer to "fields": from the Quillet running on these settings, else from them.
QJsonObject fields(const FileLocations &locations);

// The whole host mode; the process's exit code.
int run(int argc, char **argv, const FileLocations &locations);

} // namespace NativeHost
