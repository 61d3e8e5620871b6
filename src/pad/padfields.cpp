// SPDX-License-Identifier: MIT
#include "pad/padfields.h"

#include "pad/padtag.h"
#include "pad/xmltext.h"
#include "platform/clipboard.h"
#include "platform/windows1252.h"

const std::array<GrabRow, GrabCount> GrabTable = {{
    {"Auth", "Company_Name"},
    {"@", "Author_Email"},
    {"Site", "Company_WebSite_URL"},
    {"Title", "Program_Name"},
    {"Ver", "Program_Version"},
    {"Date", nullptr},
    {"45", "Char_Desc_45"},
    {"80", "Char_Desc_80"},
    {"250", "Char_Desc_250"},
    {"450", "Char_Desc_450"},
    {"2000", "Char_Desc_2000"},
    {"Key", "Keywords"},
    {"Hme", "Application_Info_URL"},
    {"PAD", "Application_XML_File_URL"},
    {"Scr", "Application_Screenshot_URL"},
    {"Ico", "Application_Icon_URL"},
    {"Pri", "Primary_Download_URL"},
    {"Sec", "Secondary_Download_URL"},
    {"B", "File_Size_Bytes"},
    {"KB", "File_Size_K"},
    {"MB", "File_Size_MB"},
    {"Req", "Program_System_Requirements"},
    {"OS", "Program_OS_Support"},
}};

namespace {

// The release date is built from these three fields, month/day/year.
constexpr const char *DateTags[] = {
    "Program_Release_Month",
    "Program_Release_Day",
    "Program_Release_Year",
};

} // namespace

void PadFields::setPadText(const QByteArray &text)
{
    // The one allocation comes first: should it fail, the text loaded before stays whole.
    QByteArray lower = PadTag::asciiLowered(text);
    QList<DescriptionLanguage> languages = findDescriptionLanguages(lower);
    m_text = text;
    m_lower = std::move(lower);
    m_utf8 = QByteArrayView(m_text).isValidUtf8();
    m_languages = std::move(languages);
    chooseLanguage();
}

QStringList PadFields::languages() const
{
    QStringList names;
    names.reserve(m_languages.size());
    for (const DescriptionLanguage &language : m_languages)
        names.append(decode(m_text.sliced(language.nameFrom, language.nameSize)));
    return names;
}

void PadFields::setLanguage(const QString &name)
{
    m_wantedLanguage = name;
    chooseLanguage();
}

void PadFields::chooseLanguage()
{
    m_languageIndex = 0;
    if (m_wantedLanguage.isEmpty())
        return;
    const QStringList names = languages();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(m_wantedLanguage, Qt::CaseInsensitive) == 0) {
            m_languageIndex = i;
            return;
        }
    }
}

QString PadFields::languageName() const
{
    return m_languages.isEmpty() ? QString() : languages().value(m_languageIndex);
}

bool PadFields::missingInLanguage(int index) const
{
    if (m_languageIndex == 0 || !isDescriptionIndex(index))
        return false;
    const DescriptionLanguage &language = m_languages[m_languageIndex];
    return !PadTag::find(m_lower, GrabTable[size_t(index)].field, language.contentFrom,
                         language.contentTo)
                .found;
}

QByteArray PadFields::GetPadTag(QByteArrayView tagName) const
{
    return tagBytes(tagName).toByteArray();
}

QByteArrayView PadFields::tagBytes(QByteArrayView tagName) const
{
    const PadTag::Span span = PadTag::find(m_lower, tagName);
    return QByteArrayView(m_text).sliced(span.from, span.size);
}

QByteArrayView PadFields::fieldBytes(int index) const
{
    const char *field = GrabTable[size_t(index)].field;
    if (m_languageIndex == 0 || !isDescriptionIndex(index))
        return tagBytes(field);
    const DescriptionLanguage &language = m_languages[m_languageIndex];
    const PadTag::Span span =
        PadTag::find(m_lower, field, language.contentFrom, language.contentTo);
    return QByteArrayView(m_text).sliced(span.from, span.size);
}

QByteArray PadFields::fieldValue(int index) const
{
    if (index < 0 || index >= GrabCount)
        return {};
    if (index == GrabDateIndex) {
        // Each part exactly as written, empty parts included, so the separators stay.
        return GetPadTag(DateTags[0]) + '/' + GetPadTag(DateTags[1]) + '/' + GetPadTag(DateTags[2]);
    }
    return fieldBytes(index).toByteArray();
}

QString PadFields::fieldText(int index, FieldForm form) const
{
    if (form == FieldForm::AsWritten)
        return decode(fieldValue(index));
    if (index == GrabDateIndex) {
        // Decoded part by part: a CDATA section opened in one part never swallows the next.
        const auto part = [this](QByteArrayView tag) {
            return XmlText::decoded(decode(GetPadTag(tag)));
        };
        return part(DateTags[0]) + QLatin1Char('/') + part(DateTags[1]) + QLatin1Char('/') +
               part(DateTags[2]);
    }
    return XmlText::decoded(decode(fieldValue(index)));
}

template <typename CountPart> qsizetype PadFields::length(int index, CountPart countPart) const
{
    if (index < 0 || index >= GrabCount)
        return 0;
    if (index == GrabDateIndex) {
        // The two separators are one character each.
        return countPart(tagBytes(DateTags[0])) + 1 + countPart(tagBytes(DateTags[1])) + 1 +
               countPart(tagBytes(DateTags[2]));
    }
    return countPart(fieldBytes(index));
}

qsizetype PadFields::fieldLength(int index) const
{
    return length(index,
                  [this](QByteArrayView bytes) { return XmlText::characters(bytes, m_utf8); });
}

qsizetype PadFields::decodedLength(int index) const
{
    return length(index,
                  [this](QByteArrayView bytes) { return XmlText::decodedLength(bytes, m_utf8); });
}

qsizetype PadFields::formLength(int index) const
{
    return length(index,
                  [this](QByteArrayView bytes) { return XmlText::formLength(bytes, m_utf8); });
}

QString PadFields::decode(const QByteArray &bytes) const
{
    // Fields are cut at ASCII '>' and '<', so a slice of valid UTF-8 is valid UTF-8.
    return m_utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

void PadFields::GrabField(int index, Clipboard &clipboard, FieldForm form) const
{
    // Clearing first means a failed write leaves the clipboard empty rather than
    // holding an older value that could be mistaken for this field. Failures of either
    // step are not reported: the clipboard bar shows the outcome.
    clipboard.clear();
    if (index < 0 || index >= GrabCount)
        return;
    clipboard.setText(fieldText(index, form));
}
