// SPDX-License-Identifier: MIT
#include "host/hostfields.h"

#include "pad/formlength.h"
#include "pad/lengthlimit.h"
#include "pad/padchecks.h"
#include "pad/xmltext.h"

#include <QJsonArray>

namespace {

// Fields without a button that catalogue forms still ask for.
const char *const ExtraFields[] = {"Program_Category_Class", "Program_Type",
                                   "Program_Cost_Dollars"};

// Gives the field name of grab entry index. An entry whose field pointer is null is the
// release-date button, and it gets "Program_Release". The index is not checked, so it must lie in
// 0..GrabCount-1.
QString buttonFieldId(int index)
{
    const char *field = GrabTable[static_cast<size_t>(index)].field;
    return field ? QString::fromLatin1(field) : QStringLiteral("Program_Release");
}

// Keeps only each finding's text, in the order PadChecks gave them; no findings gives [].
QJsonArray findingTexts(const QList<PadFinding> &findings)
{
    QJsonArray texts;
    for (const PadFinding &finding : findings)
        texts.append(finding.text);
    return texts;
}

} // namespace

namespace HostFields {

const QStringList &fieldIds()
{
    // Built once, on the first call, and reused after that. The order must stay the same as
    // reply's: grab entries 0..GrabCount-1, then ExtraFields. setMatch accepts only ids in this
    // list.
    static const QStringList ids = [] {
        QStringList list;
        for (int i = 0; i < GrabCount; ++i)
            list.append(buttonFieldId(i));
        for (const char *field : ExtraFields)
            list.append(QString::fromLatin1(field));
        return list;
    }();
    return ids;
}

QJsonObject reply(const PadFields &pad, const QString &fileName)
{
    // The checks run once for the whole pad. Their result is then indexed by grab index, one list
    // of findings per button.
    const PadFindings findings = PadChecks::check(pad);
    QJsonArray fields;
    for (int i = 0; i < GrabCount; ++i) {
        // A limit of 0 or less means the field has none. It goes out as JSON null: 80 gives
        // "limit": 80, and 0 gives "limit": null.
        const int limit = LengthLimit::limitOf(i);
        fields.append(QJsonObject{
            {QStringLiteral("id"), buttonFieldId(i)},
            {QStringLiteral("button"),
             QString::fromLatin1(GrabTable[static_cast<size_t>(i)].caption)},
            {QStringLiteral("value"), pad.fieldText(i, FieldForm::Decoded)},
            {QStringLiteral("formLength"), pad.formLength(i)},
            {QStringLiteral("limit"), limit > 0 ? QJsonValue(limit) : QJsonValue()},
            {QStringLiteral("findings"), findingTexts(findings[static_cast<size_t>(i)])},
        });
    }
    // The extra fields have no button, limit or findings. pad.formLength takes a grab index, so
    // their form length is counted from the decoded value instead.
    for (const char *field : ExtraFields) {
        // The raw tag is decoded twice over: first by pad.decode, then by XmlText::decoded, the
        // same form the grab values are given in.
        const QString value = XmlText::decoded(pad.decode(pad.GetPadTag(field)));
        fields.append(QJsonObject{
            {QStringLiteral("id"), QString::fromLatin1(field)},
            {QStringLiteral("button"), QJsonValue()},
            {QStringLiteral("value"), value},
            {QStringLiteral("formLength"), FormLength::units(value)},
            {QStringLiteral("limit"), QJsonValue()},
            {QStringLiteral("findings"), QJsonArray()},
        });
    }
    // An empty fileName is sent as null rather than "".
    return QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("file"), fileName.isEmpty() ? QJsonValue() : QJsonValue(fileName)},
        {QStringLiteral("language"), pad.languageName()},
        {QStringLiteral("fields"), fields},
    };
}

QJsonObject noFileReply()
{
    return QJsonObject{
        {QStringLiteral("ok"), false},
        {QStringLiteral("error"), QStringLiteral("No PAD file is loaded in Quillet.")}};
}

} // namespace HostFields
