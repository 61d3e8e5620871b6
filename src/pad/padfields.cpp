// SPDX-License-Identifier: MIT
#include "pad/padfields.h"

#include "pad/xmltext.h"
#include "platform/clipboard.h"
#include "platform/windows1252.h"

#include <string.h>

const std::array<GrabRow, GrabCount> GrabTable = {{
    {"Auth", "Company_Name", 0},
    {"@", "Author_Email", 0},
    {"Site", "Company_WebSite_URL", 0},
    {"Title", "Program_Name", 0},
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
    {"Req", "Program_System_Requirements", 0},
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
    // The one allocation comes first: should it fail, the text loaded before stays whole.
    // Only ASCII letters are folded: every byte maps to one byte, so a position in the
    // folded copy is the same position in the original, whatever the file's encoding.
    QByteArray lower = text.toLower();
    m_text = text;
    m_lower = std::move(lower);
    m_utf8 = QByteArrayView(m_text).isValidUtf8();
}

QByteArray PadFields::GetPadTag(QByteArrayView tagName) const
{
    return tagBytes(tagName).toByteArray();
}

QByteArrayView PadFields::tagBytes(QByteArrayView tagName) const
{
    // The field is the text between the first "<t>" and the first "</t>" of the whole
    // text (t folded to lower case), empty when either is missing or the closing tag
    // does not come after the opening one. Positions are not limited in size: a field
    // is found wherever it stands in the file.
    //
    // Both tags end in "t>", so one pass over the occurrences of "t>" finds the first
    // opening tag (preceded by '<') and the first closing tag (preceded by "</") in
    // order, and stops as soon as the answer is known. That reads the text once instead
    // of twice.
    const QByteArray t = tagName.toByteArray().toLower();
    const QByteArray suffix = t + '>';
    const qsizetype openLen = t.size() + 2; // "<t>"
    const char *h = m_lower.constData();
    const qsizetype size = m_lower.size();

    qsizetype open = -1;  // 0-based place of the first "<t>"
    qsizetype close = -1; // 0-based place of the first "</t>"
    qsizetype from = 0;
    while (from < size) {
        const void *hit =
            memmem(h + from, size_t(size - from), suffix.constData(), size_t(suffix.size()));
        if (!hit)
            break;
        const qsizetype k = static_cast<const char *>(hit) - h;
        if (open < 0 && k >= 1 && h[k - 1] == '<') {
            open = k - 1;
        } else if (k >= 2 && h[k - 1] == '/' && h[k - 2] == '<') {
            close = k - 2;
            break; // the first closing tag decides, whether or not an opening tag came first
        }
        from = k + 1;
    }
    if (open < 0 || close < 0)
        return {};
    const qsizetype s = open + openLen; // first byte after the opening tag
    const qsizetype n = close - s;
    if (n < 0)
        return {};
    return QByteArrayView(m_text).sliced(s, n);
}

QByteArray PadFields::fieldValue(int index) const
{
    if (index < 0 || index >= GrabCount)
        return {};
    if (index == GrabDateIndex) {
        // Each part exactly as written, empty parts included, so the separators stay.
        return GetPadTag(DateTags[0]) + '/' + GetPadTag(DateTags[1]) + '/' + GetPadTag(DateTags[2]);
    }
    return GetPadTag(GrabTable[size_t(index)].field);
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
    return countPart(tagBytes(GrabTable[size_t(index)].field));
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
