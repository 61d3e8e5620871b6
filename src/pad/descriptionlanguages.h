// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QList>

// A PAD file describes its program in one or more languages, one block each inside
// Program_Descriptions: <Program_Descriptions><English>...</English><German>...</German>
// </Program_Descriptions>. The descriptions and the keywords of a language are looked up
// in its block only.
struct DescriptionLanguage
{
    // Places in the file's bytes: the element's name as the file spells it, and the
    // content of its block (between its opening tag and its closing tag, or the end of
    // Program_Descriptions when it is never closed).
    qsizetype nameFrom = 0;
    qsizetype nameSize = 0;
    qsizetype contentFrom = 0;
    qsizetype contentTo = 0;
    bool operator==(const DescriptionLanguage &) const = default;
};

// The languages of a PAD file, in file order: every child element of Program_Descriptions
// (found as GetPadTag finds a field) that holds a Char_Desc_* or Keywords element, empty or
// not. Tag names match without regard to case; a language's opening tag may carry
// attributes. Comments, CDATA sections and processing instructions between the blocks are
// skipped. lower is the file's text folded by QByteArray::toLower(). One pass over the text.
QList<DescriptionLanguage> findDescriptionLanguages(QByteArrayView lower);
