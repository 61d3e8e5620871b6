// SPDX-License-Identifier: MIT
#include "pad/padchecks.h"

#include "pad/formlength.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Keywords whose form length, counted by FormLength::units, is longer than this get a
// KeywordsLength finding.
constexpr int KeywordsMaximum = 250;

// The release date's parts (PadFields::datePart 0, 1 and 2).
constexpr const char *MonthTag = "Program_Release_Month";
constexpr const char *DayTag = "Program_Release_Day";
constexpr const char *YearTag = "Program_Release_Year";

// Buttons by index.
constexpr int EmailIndex = 1;
// Each index names a row of GrabTable: field values and findings are read and written at that same
// number.
constexpr int SiteIndex = 2;
constexpr int VersionIndex = 4;
constexpr int Description2000Index = 10;
constexpr int KeywordsIndex = 11;
constexpr int FirstAddressIndex = 12; // "Hme" .. "Sec"
constexpr int SecondaryDownloadIndex = 17;
constexpr int BytesIndex = 18;
constexpr int KilobytesIndex = 19;
constexpr int MegabytesIndex = 20;
constexpr int RequirementsIndex = 21;

// Description buttons, the secondary download address and the requirements may stay empty; every
// other button, the date included, gets a Required finding when blank.
bool isRequired(int index)
{
    // The format allows these to be empty.
    return !isDescriptionIndex(index) && index != SecondaryDownloadIndex &&
           index != RequirementsIndex;
}

// The site and every button from FirstAddressIndex through SecondaryDownloadIndex (indexes 2 and
// 12 to 17) are checked as web addresses.
bool isAddress(int index)
{
    return index == SiteIndex || (index >= FirstAddressIndex && index <= SecondaryDownloadIndex);
}

// The grab table's field name of button index, used in the Required message; index must lie in [0,
// GrabCount).
QString fieldName(int index)
{
    return QString::fromLatin1(GrabTable[size_t(index)].field);
}

PadFinding finding(PadRule rule, const QString &what)
{
    // Prefixes the text with the rule's name, so a WebAddress finding reads "Web address: holds a
    // blank or a line break".
    return {rule, PadChecks::ruleName(rule) + u": "_qs + what};
}

// Empty, or blanks only: no value.
bool isBlankText(QStringView text)
{
    // An empty text passes all_of with nothing to test, so a missing field and one of blanks only
    // both count as blank.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool hasBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QList<PadFinding> checkAddress(const QString &value)
{
    // Both faults are named: a line break around an ftp:// address hides the second.
    QList<PadFinding> found;
    const bool blank = hasBlank(value);
    if (blank)
        found.append(finding(PadRule::WebAddress, u"holds a blank or a line break"_qs));
    // With a blank present the trimmed text is parsed tolerantly, so its scheme and host can still
    // be judged and a second fault named; without one, strict mode refuses any malformed
    // character.
    const QUrl url(value.trimmed(), blank ? QUrl::TolerantMode : QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http"_qs && scheme != u"https"_qs) || url.host().isEmpty())
        found.append(
            finding(PadRule::WebAddress, u"not an absolute http:// or https:// address"_qs));
    return found;
}

// A domain label: letters (any script), digits and inner hyphens.
bool isLabel(QStringView label)
{
    // 63 is the longest label a DNS name allows; a hyphen may not lead or trail.
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        if (!c.isLetterOrNumber() && c != u'-')
            return false;
    }
    return true;
}

std::optional<PadFinding> checkEmail(const QString &value)
{
    const auto bad = [] {
        return finding(PadRule::Email, u"not an e-mail address (name@example.com)"_qs);
    };
    const qsizetype at = value.indexOf(u'@');
    // at <= 0 refuses both a missing @ (-1) and an empty name before it (@ at 0); a second @
    // anywhere is refused too.
    if (at <= 0 || value.indexOf(u'@', at + 1) >= 0 || hasBlank(value))
        return bad();
    const QStringView local = QStringView(value).left(at);
    const QStringView domain = QStringView(value).sliced(at + 1);
    // Characters with a meaning in address syntax, refused in the name part along with control
    // characters.
    static const QString NotInName = u"<>()[],;:\"\\"_qs;
    for (const QChar c : local) {
        if (NotInName.contains(c) || c.category() == QChar::Other_Control)
            return bad();
    }
    if (local.size() > 64 || local.startsWith(u'.') || local.endsWith(u'.') ||
        local.contains(u".."))
        return bad();
    // split keeps empty pieces, so "name@example." gives an empty last label that isLabel refuses;
    // a domain without a dot fails the count below.
    const QList<QStringView> labels = domain.split(u'.');
    if (labels.size() < 2)
        return bad();
    for (const QStringView label : labels) {
        if (!isLabel(label))
            return bad();
    }
    // The top-level domain is a name, not a number.
    const QStringView top = labels.back();
    if (top.size() < 2 || std::all_of(top.begin(), top.end(), [](QChar c) { return c.isDigit(); }))
        return bad();
    return std::nullopt;
}

std::optional<PadFinding> checkVersion(const QString &value)
{
    // \A and \z anchor the whole text, so "1.0 beta" fails on its blank and a 16-character version
    // on its length.
    static const QRegularExpression Pattern(u"\\A[A-Za-z0-9_.\\-]{1,15}\\z"_qs);
    if (!Pattern.match(value).hasMatch())
        return finding(PadRule::Version,
                       u"only letters, digits, '.', '_' and '-', at most 15 of them"_qs);
    return std::nullopt;
}

bool isDigits(QStringView text)
{
    // Only ASCII digits count: QChar::isDigit would also take decimal digits of other scripts.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A size as written: a whole number of digits, or with a point and decimals when fraction.
struct Size
{
    double value = 0;
    // Digits after the point; they set how far agrees lets the value stray: 2 decimals allow 0.01.
    int decimals = 0;
};

std::optional<Size> readSize(const QString &text, bool fraction)
{
    // Only kilobytes and megabytes may hold a point; "12." or ".5" fails isDigits on its empty
    // side, and more than 16 whole digits are refused.
    const qsizetype point = fraction ? text.indexOf(u'.') : -1;
    const QStringView whole = point < 0 ? QStringView(text) : QStringView(text).left(point);
    const QStringView decimals = point < 0 ? QStringView() : QStringView(text).sliced(point + 1);
    if (!isDigits(whole) || (point >= 0 && !isDigits(decimals)) || whole.size() > 16)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Size{value, int(decimals.size())};
}

// Whether written, rounded in any way to its decimals, can stand for exact.
bool agrees(const Size &written, double exact, double slack = 0)
{
    // Any rounding (up, down or nearest) is accepted, so the whole last digit is allowed: written
    // 1.5 agrees with an exact 1.43; 1e-9 absorbs floating-point error at the edge.
    return std::fabs(written.value - exact) < std::pow(10.0, -written.decimals) + slack + 1e-9;
}

// Either kilobytes of 1024 bytes or of 1000, as programs write them.
bool agreesInEitherUnit(const Size &written, double amount, int power, double slack = 0)
{
    // Example: 2048000 bytes is 2000 KB of 1024 and 2048 KB of 1000, so a written 2000 or 2048
    // both pass.
    return agrees(written, amount / std::pow(1024.0, power), slack / std::pow(1024.0, power)) ||
           agrees(written, amount / std::pow(1000.0, power), slack / std::pow(1000.0, power));
}

QString number(double value)
{
    // Two decimals below 10, else one: 0.5 shows as "0.50", 1536 as "1536.0".
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

void checkSizes(const std::array<QString, 3> &text, PadFindings &out)
{
    // Position k of text and size is bytes, kilobytes, megabytes; indexes maps it to the button
    // that receives its findings.
    const int indexes[] = {BytesIndex, KilobytesIndex, MegabytesIndex};
    std::array<std::optional<Size>, 3> size;
    for (int k = 0; k < 3; ++k) {
        if (text[size_t(k)].isEmpty())
            continue; // the required check has spoken
        // k > 0: only the kilobytes and megabytes may carry decimals.
        size[size_t(k)] = readSize(text[size_t(k)], k > 0);
        if (!size[size_t(k)]) {
            out[size_t(indexes[k])].append(finding(
                PadRule::FileSize,
                k == 0 ? u"a whole number of bytes, digits only, without separators or units"_qs
                       : u"a number, digits with a point for decimals, without units"_qs));
        }
    }
    // An empty or unreadable size stays nullopt and takes no part in the agreement checks below.
    const auto &[bytes, kilobytes, megabytes] = size;
    // Readable bytes are the measure for both other sizes; kilobytes are compared with megabytes
    // only when the bytes cannot be read.
    if (bytes) {
        if (kilobytes && !agreesInEitherUnit(*kilobytes, bytes->value, 1)) {
            out[KilobytesIndex].append(
                finding(PadRule::SizesAgree, u"%1 KB is not the %2 bytes of B (%3 KB)"_qs.arg(
                                                 text[1], text[0], number(bytes->value / 1024))));
        }
        if (megabytes && !agreesInEitherUnit(*megabytes, bytes->value, 2)) {
            out[MegabytesIndex].append(finding(
                PadRule::SizesAgree, u"%1 MB is not the %2 bytes of B (%3 MB)"_qs.arg(
                                         text[2], text[0], number(bytes->value / 1048576))));
        }
    } else if (kilobytes && megabytes) {
        // Without bytes to go by, the kilobytes stand for a size within their rounding.
        const double slack = std::pow(10.0, -kilobytes->decimals);
        // Kilobytes may be of 1024 or 1000 bytes, so both byte counts are tried, each widened by
        // the kilobytes' own rounding: 1500 KB as 1536000 bytes is 1.536 MB of 1000, so a written
        // 1.5 MB agrees.
        if (!agreesInEitherUnit(*megabytes, kilobytes->value * 1024, 2, slack * 1024) &&
            !agreesInEitherUnit(*megabytes, kilobytes->value * 1000, 2, slack * 1000)) {
            out[MegabytesIndex].append(finding(
                PadRule::SizesAgree, u"%1 MB is not the %2 KB of KB"_qs.arg(text[2], text[1])));
        }
    }
}

void checkDate(const QString &month, const QString &day, const QString &year, PadFindings &out)
{
    // Every date finding goes to the one date button.
    QList<PadFinding> &date = out[GrabDateIndex];
    // Checks one part's exact digit count and range, appends a finding when it fails, and returns
    // whether it passed.
    const auto form = [&date](const QString &value, int digits, int low, int high,
                              const QString &what) {
        bool ok = false;
        const int n = value.toInt(&ok);
        // The size test refuses "5" for May; isDigits refuses a sign such as "+5" that toInt would
        // read.
        if (value.size() != digits || !isDigits(value) || !ok || n < low || n > high) {
            date.append(finding(
                PadRule::ReleaseDate,
                u"%1 \"%2\" is not %3"_qs.arg(
                    what, value,
                    digits == 2
                        ? u"two digits, %1 to %2"_qs.arg(low, 2, 10, QLatin1Char('0')).arg(high)
                        : u"a year %1 to %2"_qs.arg(low).arg(high))));
            return false;
        }
        return true;
    };
    // A bitwise & rather than &&, so all three parts are checked and each fault is named, not only
    // the first.
    const bool wellFormed = form(month, 2, 1, 12, u"month"_qs) & form(day, 2, 1, 31, u"day"_qs) &
                            form(year, 4, 1900, 2199, u"year"_qs);
    // Only well-formed parts reach the calendar, which catches days their month lacks: 02/30/2024,
    // or 02/29/2023 outside a leap year.
    if (wellFormed && !QDate(year.toInt(), month.toInt(), day.toInt()).isValid()) {
        date.append(finding(PadRule::ReleaseDate,
                            u"%1/%2/%3 is no day of the calendar"_qs.arg(month, day, year)));
    }
}

} // namespace

namespace PadChecks {

QString ruleName(PadRule rule)
{
    switch (rule) {
    case PadRule::Required:
        return u"Required field"_qs;
    case PadRule::WebAddress:
        return u"Web address"_qs;
    case PadRule::Email:
        return u"E-mail address"_qs;
    case PadRule::Version:
        return u"Version"_qs;
    case PadRule::ReleaseDate:
        return u"Release date"_qs;
    case PadRule::FileSize:
        return u"File size"_qs;
    case PadRule::SizesAgree:
        return u"Sizes agree"_qs;
    case PadRule::SingleLine:
        return u"One line"_qs;
    case PadRule::KeywordsLength:
        return u"Keywords length"_qs;
    }
    // Reached only for a value outside the enumerators; the name is then empty.
    return {};
}

PadFindings check(const PadFields &pad)
{
    PadFindings out;
    std::array<QString, GrabCount> value;
    // The date, the 2000 description and the requirements are left empty here: the date is read by
    // its parts below, and the other two have no rule.
    for (int i = 0; i < GrabCount; ++i) {
        // The 2000 description and the requirements have no rule.
        if (i != GrabDateIndex && i != Description2000Index && i != RequirementsIndex)
            value[size_t(i)] = pad.fieldText(i, FieldForm::Decoded);
    }
    // The three parts are read apart, so each can be named when missing.
    const QString month = pad.datePart(0, FieldForm::Decoded);
    const QString day = pad.datePart(1, FieldForm::Decoded);
    const QString year = pad.datePart(2, FieldForm::Decoded);

    // A required field without a value gets that one finding: the field's own form is
    // not worth a word before there is something to check.
    for (int i = 0; i < GrabCount; ++i) {
        if (!isRequired(i))
            continue;
        if (i == GrabDateIndex) {
            // Each blank part gets its own Required finding, named by its PAD tag.
            for (const auto &[tag, text] : {std::pair{MonthTag, &month}, std::pair{DayTag, &day},
                                            std::pair{YearTag, &year}}) {
                if (isBlankText(*text))
                    out[size_t(i)].append(finding(
                        PadRule::Required, QString::fromLatin1(tag) + u" is missing or empty"_qs));
            }
        } else if (isBlankText(value[size_t(i)])) {
            out[size_t(i)].append(
                finding(PadRule::Required, fieldName(i) + u" is missing or empty"_qs));
        }
    }
    // A field's form is checked only when it has no finding yet and is not empty: a value of
    // blanks only already got Required and is passed over.
    const auto open = [&out, &value](int i) {
        return out[size_t(i)].isEmpty() && !value[size_t(i)].isEmpty();
    };

    for (int i = 0; i < GrabCount; ++i) {
        if (isAddress(i) && open(i))
            out[size_t(i)].append(checkAddress(value[size_t(i)]));
    }
    if (open(EmailIndex)) {
        if (const auto f = checkEmail(value[EmailIndex]))
            out[EmailIndex].append(*f);
    }
    if (open(VersionIndex)) {
        if (const auto f = checkVersion(value[VersionIndex]))
            out[VersionIndex].append(*f);
    }
    // The date's form is judged only when no part is missing, so a missing month is not also
    // reported as not two digits.
    if (out[GrabDateIndex].isEmpty())
        checkDate(month, day, year, out);
    checkSizes({value[BytesIndex], value[KilobytesIndex], value[MegabytesIndex]}, out);

    // The four description buttons from GrabFirstDescription are single-line fields; a lone CR or
    // LF counts as a break.
    for (int i = GrabFirstDescription; i < GrabFirstDescription + 4; ++i) {
        const QString &text = value[size_t(i)];
        if (text.contains(u'\n') || text.contains(u'\r')) {
            out[size_t(i)].append(finding(PadRule::SingleLine,
                                          u"the %1 description holds a line break"_qs.arg(
                                              QString::fromLatin1(GrabTable[size_t(i)].caption))));
        }
    }
    // Counted as a browser's maxlength counts: a CRLF is one unit, a character beyond U+FFFF two.
    const qsizetype keywords = FormLength::units(value[KeywordsIndex]);
    if (keywords > KeywordsMaximum) {
        out[KeywordsIndex].append(
            finding(PadRule::KeywordsLength,
                    u"%1 characters, at most %2"_qs.arg(keywords).arg(KeywordsMaximum)));
    }
    return out;
}

qsizetype count(const PadFindings &findings)
{
    qsizetype n = 0;
    // The sum of the findings over every button.
    for (const QList<PadFinding> &list : findings)
        n += list.size();
    return n;
}

} // namespace PadChecks
