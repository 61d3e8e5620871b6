// SPDX-License-Identifier: MIT
#pragma once

#include "pad/descriptionlanguages.h"
#include "pad/padtag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Clipboard;

// One row of the grab table: the caption of grab button lblGrab(index), the PAD element
// whose text it copies, and the longest text a catalogue form takes for that field (see
// LengthLimit). The release date (index 5) has no single field.
struct GrabRow
{
    const char *caption;
    const char *field; // nullptr for the release date
    int limit;         // as a form counts (see LengthLimit); 0 for a field without a limit
};

inline constexpr int GrabCount = 23;
inline constexpr int GrabDateIndex = 5;
// Buttons "45" to "Key": the fields that each language of a PAD file describes anew.
inline constexpr int GrabFirstDescription = 6;
inline constexpr int GrabLastDescription = 11;
inline bool isDescriptionIndex(int index)
{
    return index >= GrabFirstDescription && index <= GrabLastDescription;
}
extern const std::array<GrabRow, GrabCount> GrabTable;

// How a field is copied: exactly as the file writes it (a plain click), or decoded as a web
// form should receive it (a Shift+click; see XmlText::decoded).
enum class FieldForm {
    AsWritten,
    Decoded,
};

// The loaded PAD file's text and the lookup of its fields.
class PadFields
{
public:
    // Replaces PadText with the file's bytes, unchanged, and finds its languages; the
    // language asked for with setLanguage is used when the new text has it. Should memory
    // run out (it throws std::bad_alloc), PadText stays as it was.
    void setPadText(const QByteArray &text);
    const QByteArray &PadText() const { return m_text; }

    // --- Description languages ------------------------------------------------------------
    // The languages of PadText (see findDescriptionLanguages), named as the file spells
    // them, in file order.
    const QStringList &languages() const { return m_languageNames; }
    // Asks for the language called name (matched without regard to case), for this text and
    // every text set later; a text without it, or an empty name, uses its first language.
    void setLanguage(const QString &name);
    const QString &wantedLanguage() const { return m_wantedLanguage; }
    // The language in use: its place in languages(), 0 also when the text has none.
    int languageIndex() const { return m_languageIndex; }
    // Its name; empty when the text has no language.
    QString languageName() const;
    // Whether description button index copies the empty text because the language in use,
    // other than the first, has no such element ("<Char_Desc_45 />" is one, empty). With the
    // first language the buttons copy
    // what the whole text holds, as a file of one language does.
    bool missingInLanguage(int index) const;

    // The bytes between the first opening tag <tagName> and the first closing tag
    // </tagName> of PadText, tag names matched without regard to case (ASCII letters);
    // the empty text when either is missing or the closing tag comes first. Attributes,
    // blanks inside the tag and self-closing tags do not match. Never fails.
    QByteArray GetPadTag(QByteArrayView tagName) const;

    // The bytes that grab button index copies (the release date built as
    // month/day/year); empty for an index outside the table.
    QByteArray fieldValue(int index) const;
    // The same, decoded for the clipboard: as UTF-8 when the whole PadText is valid
    // UTF-8, else as Windows-1252. In the Decoded form the XML escapes are undone too, in
    // each part of the release date on its own.
    QString fieldText(int index, FieldForm form = FieldForm::AsWritten) const;
    QString decode(QByteArrayView bytes) const;
    // One part of the release date (0 month, 1 day, 2 year) as its own field.
    QString datePart(int part, FieldForm form) const;
    // How many characters (code points) fieldText(index) and fieldText(index,
    // FieldForm::Decoded) have, counted on the bytes in place: a field of a large file is
    // neither copied nor decoded to be counted. Decoding never lengthens a field and
    // shortens every field it changes but for a lone CR that becomes LF, so the two counts
    // differ when a Shift+click would copy another text.
    qsizetype fieldLength(int index) const;
    qsizetype decodedLength(int index) const;
    // Whether fieldText(index) holds a CR: a Shift+click ends its lines with LF instead,
    // which for a lone CR changes the text without shortening it.
    bool holdsCarriageReturn(int index) const;
    // How long a web form finds fieldText(index, FieldForm::Decoded): the UTF-16 units that
    // maxlength counts (see XmlText::formLength), also counted in place.
    qsizetype formLength(int index) const;

    // The action of grab button index: clears the clipboard, then writes the field's
    // text in the given form to it (also when empty). An index outside the table leaves
    // the clipboard empty. Clipboard failures are ignored.
    void GrabField(int index, Clipboard &clipboard, FieldForm form = FieldForm::AsWritten) const;

private:
    QByteArrayView bytes(const PadTag::Span &span) const; // a field's bytes, in place
    void chooseLanguage();
    // countPart applied to the field's bytes (to each part of the release date, with one
    // character for each separator); 0 for an index outside the table.
    template <typename CountPart> qsizetype length(int index, CountPart countPart) const;

    QByteArray m_text;
    QByteArray m_lower; // PadText with ASCII letters lower-cased, made once per text
    bool m_utf8 = true;
    QList<DescriptionLanguage> m_languages;
    QStringList m_languageNames;
    // Where each field of the grab table lies (the descriptions in the language in use),
    // the same for the whole text, and the three parts of the release date.
    std::array<PadTag::Span, GrabCount> m_spans{};
    std::array<PadTag::Span, GrabCount> m_fileWideSpans{};
    std::array<PadTag::Span, 3> m_dateSpans{};
    QString m_wantedLanguage;
    int m_languageIndex = 0;
};
