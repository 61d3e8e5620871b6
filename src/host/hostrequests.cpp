// SPDX-License-Identifier: MIT
#include "host/hostrequests.h"

#include "host/hostfields.h"
#include "host/sitematches.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

using NativeMessaging::Message;

// The site is lowercased before it is checked, so "Example.ORG" is looked up as "example.org". A
// missing or non-string "site" becomes "" and is refused. A missing file or section gives
// "matches": {}. Empty field ids are kept as "", meaning the control is left alone.
QJsonObject matchesAnswer(const QJsonObject &request, const HostRequests::Context &context)
{
    const QString site = request.value(QStringLiteral("site")).toString().toLower();
    if (!SiteMatches::isValidSite(site))
        return HostRequests::error(
            QStringLiteral("This page has no site name that Quillet can keep matches for."));
    const SiteMatches::Matches matches = SiteMatches::read(context.matchesPath, site);
    QJsonObject list;
    for (auto match = matches.cbegin(); match != matches.cend(); ++match)
        list.insert(match.key(), match.value());
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("matches"), list}};
}

// The checks run in order (site, control, field), and the first one that fails gives the answer.
// The control key is kept exactly as sent, case included, while the site is lowercased.
QJsonObject setMatchAnswer(const QJsonObject &request, const HostRequests::Context &context)
{
    const QString site = request.value(QStringLiteral("site")).toString().toLower();
    if (!SiteMatches::isValidSite(site))
        return HostRequests::error(
            QStringLiteral("This page has no site name that Quillet can keep matches for."));
    const QJsonValue control = request.value(QStringLiteral("control"));
    if (!control.isString() || !SiteMatches::isValidControl(control.toString()))
        return HostRequests::error(
            QStringLiteral("The form control has no name, id or label of 1 to 200 characters."));
    // An empty string is allowed here and stores "leave this control alone". Any other string must
    // be one of fieldIds(). A null or a number is refused.
    const QJsonValue field = request.value(QStringLiteral("field"));
    if (!field.isString() ||
        (!field.toString().isEmpty() && !HostFields::fieldIds().contains(field.toString())))
        return HostRequests::error(QStringLiteral("Quillet knows no such field."));
    // store fills why only when it fails, and the sentence is shown after the refusal's opening
    // words.
    QString why;
    if (!SiteMatches::store(context.matchesPath, site, control.toString(), field.toString(), &why))
        return HostRequests::error(QStringLiteral("Quillet could not keep the match: ") + why);
    return QJsonObject{{QStringLiteral("ok"), true}};
}

} // namespace

namespace HostRequests {

QJsonObject error(const QString &sentence)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), sentence}};
}

// A message that is too long or cut short carries no JSON, so it is refused before parsing. The
// parse error and the non-object case are told apart: "[1]" parses but is not an object. A missing
// or non-string "type" reads as "" and falls to "Unknown request.". An empty context.fields gives
// the no-file answer.
QJsonObject answer(const Message &message, const Context &context)
{
    switch (message.kind) {
    case Message::Kind::TooLong:
        return error(QStringLiteral("The request is longer than Quillet takes (64 KiB)."));
    case Message::Kind::Truncated:
        return error(QStringLiteral("The request ended before its last byte."));
    case Message::Kind::Request:
        break;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message.json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return error(QStringLiteral("The request is not valid JSON."));
    if (!document.isObject())
        return error(QStringLiteral("The request is not a JSON object."));
    const QJsonObject request = document.object();
    const QString type = request.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("fields"))
        return context.fields ? context.fields() : HostFields::noFileReply();
    if (type == QLatin1String("matches"))
        return matchesAnswer(request, context);
    if (type == QLatin1String("setMatch"))
        return setMatchAnswer(request, context);
    return error(QStringLiteral("Unknown request."));
}

// A reply over MaxReplyBytes (1048576 bytes) is swapped for a short refusal. That refusal is far
// below the limit, so frame's assertion always holds for what reaches it.
QByteArray replyFrame(const QJsonObject &reply)
{
    QByteArray json = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    if (json.size() > NativeMessaging::MaxReplyBytes)
        json = QJsonDocument(error(QStringLiteral("The answer is larger than a browser takes "
                                                  "(1 MB): the PAD file's fields are too long.")))
                   .toJson(QJsonDocument::Compact);
    return NativeMessaging::frame(json);
}

} // namespace HostRequests
