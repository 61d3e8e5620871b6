// SPDX-License-Identifier: MIT
#pragma once

#include "host/nativemessaging.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// The requests of the browser extension and their answers (see the extension's contract):
// "fields", "matches" and "setMatch". Every answer has "ok"; a refusal has "error", a
// sentence the extension's popup shows as it stands.
namespace HostRequests {

struct Context
{
    // The answer to "fields": from the running Quillet, or from its settings.
    std::function<QJsonObject()> fields;
    // The file of the learned matches ("Site Matches.ini" beside Quillet.ini).
    QString matchesPath;
};

QJsonObject error(const QString &sentence);

// The answer to one message the reader found: a request is parsed and answered; one that
// was too long or cut short is refused.
QJsonObject answer(const NativeMessaging::Message &message, const Context &context);

// reply as the browser reads it, length first. A reply past the browser's limit becomes
// a refusal that says so, so that the extension hears something rather than nothing.
QByteArray replyFrame(const QJsonObject &reply);

} // namespace HostRequests
