// SPDX-License-Identifier: MIT
#pragma once

#include "pad/padfields.h"

#include <QList>
#include <QString>

#include <array>

// The rules of the PAD format that catalogues still enforce, checked on the fields the grab
// buttons copy, so that a file a catalogue would refuse shows it before a form is filled.
// A check only reads: it never changes what a button copies.
enum class PadRule {
    Required,       // a field the format requires is missing or empty
    WebAddress,     // an absolute http or https address without blanks
    Email,          // an e-mail address
    Version,        // letters, digits, '.', '_' and '-', 1 to 15 of them
    ReleaseDate,    // month and day of two digits, a year 1900-2199, a day of the calendar
    FileSize,       // bytes a whole number, kilobytes and megabytes a number
    SizesAgree,     // kilobytes and megabytes say the same size as the bytes
    SingleLine,     // the 45, 80, 250 and 450 descriptions are one line each
    KeywordsLength, // the keywords fit 250 characters as a form counts them
};

struct PadFinding
{
    PadRule rule;
    QString text; // what is wrong, beginning with the rule's name
    bool operator==(const PadFinding &) const = default;
};

// The findings of each grab button, by its index.
using PadFindings = std::array<QList<PadFinding>, GrabCount>;

namespace PadChecks {

// The rule's name as the tooltips give it ("Web address").
QString ruleName(PadRule rule);

// Checks the fields of pad as its buttons copy them decoded (in the language in use). A
// handful of lookups, each one pass over the text.
PadFindings check(const PadFields &pad);

// How many findings there are in all.
qsizetype count(const PadFindings &findings);

} // namespace PadChecks
