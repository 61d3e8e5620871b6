// SPDX-License-Identifier: MIT
#pragma once

#include "pad/padfields.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The fields the browser extension fills forms from: the grab buttons' fields and three
// more that catalogue forms ask for, each as the form should receive it.
namespace HostFields {

// The ids of the fields, in the order the reply gives them: the PAD element name of each
// grab button (Program_Release for the release date), then Program_Category_Class,
// Program_Type and Program_Cost_Dollars.
const QStringList &fieldIds();

// The answer to "fields" for pad, read from the file called fileName: "ok", "file",
// "language" and "fields" (see the extension's contract); "source" is the caller's to add.
// Each value is decoded (XmlText::decoded) in the language in use, and its findings are
// those of PadChecks as the bar's tooltips word them.
QJsonObject reply(const PadFields &pad, const QString &fileName);

// The answer when no PAD file is loaded.
QJsonObject noFileReply();

} // namespace HostFields
