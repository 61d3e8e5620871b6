// SPDX-License-Identifier: MIT
#include "host/nativehost.h"

#include "fill/fillsettings.h"
#include "host/fieldsserver.h"
#include "host/hostfields.h"
#include "host/sitematches.h"
#include "pad/localpads.h"
#include "pad/padfields.h"
#include "platform/files.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// How long the host waits for the running Quillet before it answers from the settings.
constexpr int RunningTimeoutMs = 3000;

// serve treats a false result here as the end of the host. With SIGPIPE ignored, a closed browser
// end shows up as a failed write rather than killing the process.
bool send(int out, const QJsonObject &reply)
{
    const QByteArray frame = HostRequests::replyFrame(reply);
    return Files::writeAll(out, frame.constData(), frame.size());
}

} // namespace

namespace NativeHost {

// Each chunk read may complete none, one or several messages. Each is answered, in order, before
// the next read. EINTR is retried. End of input (0) or any other read error leaves the loop, and a
// failed send returns 1 at once without looking at a cut message.
int serve(int in, int out, const HostRequests::Context &context)
{
    NativeMessaging::MessageReader reader;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (const NativeMessaging::Message &message :
             reader.feed(QByteArrayView(buffer, static_cast<qsizetype>(got)))) {
            if (!send(out, HostRequests::answer(message, context)))
                return 1;
        }
    }
    // Only a message begun and not yet refused comes back from end(). A too-long message was
    // answered when its header arrived, so it is not answered twice.
    if (const std::optional<NativeMessaging::Message> cut = reader.end()) {
        if (!send(out, HostRequests::answer(*cut, context)))
            return 1;
    }
    return 0;
}

// Both an empty lastPadFile and a file that cannot be read (or is over MaxPadFileSize) leave
// answer empty and so give the no-file reply. The path is joined as bytes, with the folder in the
// local file encoding and last as stored. The language is set before the text. "source" and the
// notice are added either way, so the extension can tell this answer is not live.
QJsonObject fieldsFromSettings(const QString &iniPath, const QString &padsFolder)
{
    const QByteArray last = FillSettings::read(iniPath).lastPadFile;
    QJsonObject answer;
    if (!last.isEmpty()) {
        const ReadResult file = Files::readWholeFile(QFile::encodeName(padsFolder) + '/' + last,
                                                     LocalPads::MaxPadFileSize);
        if (file.ok()) {
            PadFields pad;
            pad.setLanguage(Settings::ReadDescriptionLanguage(iniPath));
            pad.setPadText(file.bytes);
            answer = HostFields::reply(pad, Files::shownName(last));
        }
    }
    if (answer.isEmpty())
        answer = HostFields::noFileReply();
    answer.insert(QStringLiteral("source"), QStringLiteral("settings"));
    answer.insert(QStringLiteral("notice"), NotRunningNotice);
    return answer;
}

QJsonObject fields(const FileLocations &locations)
{
    const QString socket = FieldsSocket::path(locations.settingsFolder);
    // Waits up to 3000 ms. An answer that is missing, or is not a JSON object, falls back to the
    // settings; a running answer gets no notice.
    if (const std::optional<QByteArray> running = FieldsSocket::ask(socket, RunningTimeoutMs)) {
        const QJsonDocument document = QJsonDocument::fromJson(*running);
        if (document.isObject()) {
            QJsonObject answer = document.object();
            answer.insert(QStringLiteral("source"), QStringLiteral("running"));
            return answer;
        }
    }
    return fieldsFromSettings(locations.settingsFile(), locations.padsFolder());
}

int run(int argc, char **argv, const FileLocations &locations)
{
    // A browser that closed its end while an answer was written ends the host by the
    // failed write, not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The local socket wants an application object; a core one needs no display.
    QCoreApplication app(argc, argv);
    // The lambda holds locations by reference, which is sound because serve returns before run
    // does. The matches file is "<settingsFolder>/Site Matches.ini".
    HostRequests::Context context;
    context.fields = [&locations] { return fields(locations); };
    context.matchesPath = locations.settingsFolder + u'/' + SiteMatches::FileName;
    return serve(STDIN_FILENO, STDOUT_FILENO, context);
}

} // namespace NativeHost
