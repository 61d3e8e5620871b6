// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

class Clipboard;

// One row of the grab table: the caption of grab button lblGrab(index), the PAD element
// whose text it copies, and the longest text a catalogue form takes for that field (see
// LengthLimit). The release date (index 5) has no single field.
struct GrabRow
{
    const char *caption;
    const char *field; // nullptr for the release date
    int limit;         // characters; 0 for a field without a limit
};

inline constexpr int GrabCount = 23;
inline constexpr int GrabDateIndex = 5;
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
    // Replaces PadText with the file's bytes, unchanged. Should memory run out (it
    // throws std::bad_alloc), PadText stays as it was.
    void setPadText(const QByteArray &text);
    const QByteArray &PadText() const { return m_text; }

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
    QString decode(const QByteArray &bytes) const;
    // How many characters (code points) fieldText(index) and fieldText(index,
    // FieldForm::Decoded) have, counted on the bytes in place: a field of a large file is
    // neither copied nor decoded to be counted. Decoding never lengthens a field and
    // shortens every field it changes, so the two counts differ exactly when a Shift+click
    // would copy another text.
    qsizetype fieldLength(int index) const;
    qsizetype decodedLength(int index) const;

    // The action of grab button index: clears the clipboard, then writes the field's
    // text in the given form to it (also when empty). An index outside the table leaves
    // the clipboard empty. Clipboard failures are ignored.
    void GrabField(int index, Clipboard &clipboard, FieldForm form = FieldForm::AsWritten) const;

private:
    QByteArrayView tagBytes(QByteArrayView tagName) const; // GetPadTag's bytes, in place
    // countPart applied to the field's bytes (to each part of the release date, with one
    // character for each separator); 0 for an index outside the table.
    template <typename CountPart> qsizetype length(int index, CountPart countPart) const;

    QByteArray m_text;
    QByteArray m_lower; // PadText with ASCII letters lower-cased, made once per text
    bool m_utf8 = true;
};
