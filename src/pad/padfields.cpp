// SPDX-License-Identifier: MIT
#include "pad/padfields.h"

#include "pad/padtag.h"
#include "pad/xmltext.h"
#include "platform/clipboard.h"
#include "platform/windows1252.h"

#include <algorithm>

const std::array<GrabRow, GrabCount> GrabTable = {{
    {"Auth", "Company_Name", 40},
    {"@", "Author_Email", 0},
    {"Site", "Company_WebSite_URL", 0},
    {"Title", "Program_Name", 40},
    {"Ver", "Program_Version", 0},
    {"Date", nullptr, 0},
    {"45", "Char_Desc_45", 45},
    {"80", "Char_Desc_80", 80},
    {"250", "Char_Desc_250", 250},
    {"450", "Char_Desc_450", 450},
    {"2000", "Char_Desc_2000", 2000},
    {"Key", "Keywords", 0},
    {"Hme", "Application_Info_URL", 0},
    {"PAD", "Application_XML_File_URL", 0},
    {"Scr", "Application_Screenshot_URL", 0},
    {"Ico", "Application_Icon_URL", 0},
    {"Pri", "Primary_Download_URL", 0},
    {"Sec", "Secondary_Download_URL", 0},
    {"B", "File_Size_Bytes", 0},
    {"KB", "File_Size_K", 0},
    {"MB", "File_Size_MB", 0},
    {"Req", "Program_System_Requirements", 100},
    {"OS", "Program_OS_Support", 0},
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
    // What allocates comes first: should memory run out, the text loaded before stays whole.
    // Only ASCII letters are folded: every byte maps to one byte, so a position in the
    // folded copy is the same position in the original, whatever the file's encoding.
    QByteArray lower = text.toLower();
    QList<DescriptionLanguage> languages = findDescriptionLanguages(lower);
    const bool utf8 = QByteArrayView(text).isValidUtf8();
    QStringList names;
    names.reserve(languages.size());
    for (const DescriptionLanguage &language : languages)
        names.append(utf8 ? QString::fromUtf8(text.sliced(language.nameFrom, language.nameSize))
                          : fromWindows1252(text.sliced(language.nameFrom, language.nameSize)));
    // Each field of the grab table is found once per text, not once per question.
    std::array<PadTag::Span, GrabCount> spans{};
    for (int i = 0; i < GrabCount; ++i) {
        if (const char *field = GrabTable[size_t(i)].field)
            spans[size_t(i)] = PadTag::find(lower, field);
    }
    std::array<PadTag::Span, 3> dateSpans{};
    for (size_t k = 0; k < dateSpans.size(); ++k)
        dateSpans[k] = PadTag::find(lower, DateTags[k]);

    m_text = text;
    m_lower = std::move(lower);
    m_utf8 = utf8;
    m_languages = std::move(languages);
    m_languageNames = std::move(names);
    m_spans = spans;
    m_fileWideSpans = spans;
    m_dateSpans = dateSpans;
    chooseLanguage();
}

void PadFields::setLanguage(const QString &name)
{
    m_wantedLanguage = name;
    chooseLanguage();
}

void PadFields::chooseLanguage()
{
    m_languageIndex = 0;
    if (!m_wantedLanguage.isEmpty()) {
        for (int i = 0; i < m_languageNames.size(); ++i) {
            if (m_languageNames[i].compare(m_wantedLanguage, Qt::CaseInsensitive) == 0) {
                m_languageIndex = i;
                break;
            }
        }
    }
    // The first language copies what the whole text holds; another looks in its block.
    for (int i = GrabFirstDescription; i <= GrabLastDescription; ++i) {
        if (m_languageIndex == 0) {
            m_spans[size_t(i)] = m_fileWideSpans[size_t(i)];
        } else {
            const DescriptionLanguage &language = m_languages[m_languageIndex];
            m_spans[size_t(i)] = PadTag::find(m_lower, GrabTable[size_t(i)].field,
                                              language.contentFrom, language.contentTo);
        }
    }
}

QString PadFields::languageName() const
{
    return m_languageNames.value(m_languageIndex);
}

bool PadFields::missingInLanguage(int index) const
{
    if (m_languageIndex <= 0 || !isDescriptionIndex(index) || m_spans[size_t(index)].found)
        return false;
    // "<Char_Desc_45 />" is there, and empty: not missing.
    const DescriptionLanguage &language = m_languages[m_languageIndex];
    return !PadTag::hasEmptyElement(m_lower, GrabTable[size_t(index)].field, language.contentFrom,
                                    language.contentTo);
}

QByteArray PadFields::GetPadTag(QByteArrayView tagName) const
{
    const PadTag::Span span = PadTag::find(m_lower, tagName);
    return m_text.sliced(span.from, span.size);
}

QByteArrayView PadFields::bytes(const PadTag::Span &span) const
{
    return QByteArrayView(m_text).sliced(span.from, span.size);
}

QByteArray PadFields::fieldValue(int index) const
{
    if (index < 0 || index >= GrabCount)
        return {};
    if (index == GrabDateIndex) {
        // Each part exactly as written, empty parts included, so the separators stay.
        return bytes(m_dateSpans[0]).toByteArray() + '/' + bytes(m_dateSpans[1]).toByteArray() +
               '/' + bytes(m_dateSpans[2]).toByteArray();
    }
    return bytes(m_spans[size_t(index)]).toByteArray();
}

QString PadFields::datePart(int part, FieldForm form) const
{
    const QString text = decode(bytes(m_dateSpans[size_t(part)]));
    return form == FieldForm::Decoded ? XmlText::decoded(text) : text;
}

QString PadFields::fieldText(int index, FieldForm form) const
{
    if (index < 0 || index >= GrabCount)
        return {};
    if (form == FieldForm::AsWritten)
        return index == GrabDateIndex ? decode(fieldValue(index))
                                      : decode(bytes(m_spans[size_t(index)]));
    if (index == GrabDateIndex) {
        // Decoded part by part: a CDATA section opened in one part never swallows the next.
        return datePart(0, form) + QLatin1Char('/') + datePart(1, form) + QLatin1Char('/') +
               datePart(2, form);
    }
    // Decoded straight from the bytes in place, without a copy of them.
    return XmlText::decoded(decode(bytes(m_spans[size_t(index)])));
}

template <typename CountPart> qsizetype PadFields::length(int index, CountPart countPart) const
{
    if (index < 0 || index >= GrabCount)
        return 0;
    if (index == GrabDateIndex) {
        // The two separators are one character each.
        return countPart(bytes(m_dateSpans[0])) + 1 + countPart(bytes(m_dateSpans[1])) + 1 +
               countPart(bytes(m_dateSpans[2]));
    }
    return countPart(bytes(m_spans[size_t(index)]));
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

bool PadFields::holdsCarriageReturn(int index) const
{
    if (index < 0 || index >= GrabCount)
        return false;
    if (index == GrabDateIndex) {
        return std::any_of(m_dateSpans.begin(), m_dateSpans.end(),
                           [this](const PadTag::Span &span) { return bytes(span).contains('\r'); });
    }
    return bytes(m_spans[size_t(index)]).contains('\r');
}

qsizetype PadFields::formLength(int index) const
{
    return length(index,
                  [this](QByteArrayView bytes) { return XmlText::formLength(bytes, m_utf8); });
}

QString PadFields::decode(QByteArrayView bytes) const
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
