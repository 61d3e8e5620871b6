// SPDX-License-Identifier: MIT
#include "rules/textlayout.h"

#include "rules/clipboardview.h"
#include "rules/textmetrics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr qsizetype PieceLength = 256;
constexpr qsizetype MinPieceLength = 128; // a blank this far back is still worth breaking at
constexpr qsizetype MaxPieceOverrun = 64; // how far a piece may grow to keep a cluster whole
// How many pieces are laid out between two looks at whether the work is still wanted.
constexpr qsizetype PiecesPerCancelCheck = 64;
constexpr float NotMeasured = -1;
constexpr float NeedsShaping = -2;
// The mark that stands for a line break (CR and LF each become it).
constexpr char16_t Del = ClipboardView::LineBreak.unicode();
constexpr char16_t Tab = 0x09;

// Characters that Qt draws with their own advance, without shaping, when the font
// prefers no shaping: then a run of them is exactly as wide as the sum of its characters.
// Control characters are drawn as marks, which draw alone. Format characters, marks and
// complex scripts are laid out by Qt as a whole piece instead.
bool drawsAlone(char16_t c)
{
    if (c <= 0xa0)
        return true;
    if (!(c < 0x0590 || (c >= 0x2000 && c < 0x2c00)))
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// A piece must not start inside a surrogate pair or before a mark that belongs to the
// character in front of it.
bool continuesCluster(QChar c)
{
    return c.isLowSurrogate() || c.isMark() || c.category() == QChar::Other_Format;
}

QString shown(const QString &text, qsizetype start, qsizetype end)
{
    QString piece = text.mid(start, end - start);
    for (QChar &c : piece) {
        if (c != QChar(Tab))
            c = QChar(TextLayout::shownChar(c.unicode()));
    }
    return piece;
}
} // namespace

TextLayout::TextLayout() : m_pieceStart{0}, m_pieceX{0} {}

char16_t TextLayout::shownChar(char16_t c)
{
    // NUL and the other control characters would measure 0 px, and each would send the
    // font machinery looking for a fallback font: they show as control pictures.
    if (c < 0x20)
        return char16_t(0x2400 + c);
    if (c == Del)
        return LineBreakMark;
    if (c >= 0x80 && c < 0xa0)
        return 0xfffd; // C1 control characters have no pictures
    return c;
}

double TextLayout::afterTab(double x)
{
    return (std::floor(x / TabStop) + 1) * TabStop;
}

std::vector<TextLayout::Run> TextLayout::pieceRuns(qsizetype k, const RunWidth &width) const
{
    std::vector<Run> runs;
    const qsizetype end = pieceEnd(k);
    double x = pieceX(k);
    qsizetype from = pieceStart(k);
    for (qsizetype i = from; i < end; ++i) {
        if (m_text.at(i) != QChar(Tab))
            continue;
        if (i > from) {
            Run run{x, shown(m_text, from, i)};
            x += width(run.text);
            runs.push_back(std::move(run));
        }
        x = afterTab(x);
        from = i + 1;
    }
    if (end > from)
        runs.push_back({x, shown(m_text, from, end)});
    return runs;
}

QString TextLayout::shownPiece(qsizetype k) const
{
    return shown(m_text, pieceStart(k), pieceEnd(k));
}

qsizetype TextLayout::pieceAt(double x) const
{
    // The table's last entry is the text's end, not a piece.
    const auto k = std::upper_bound(m_pieceX.begin(), m_pieceX.end(), x) - m_pieceX.begin() - 1;
    return std::clamp<qsizetype>(k, 0, std::max<qsizetype>(pieceCount() - 1, 0));
}

TextLayouter::TextLayouter(std::unique_ptr<TextMetrics> metrics)
    : m_metrics(std::move(metrics)), m_advance(0x10000, NotMeasured)
{}

TextLayouter::~TextLayouter() = default;

qsizetype TextLayouter::pieceEnd(const QString &text, qsizetype start) const
{
    const qsizetype n = text.size();
    const qsizetype target = start + PieceLength;
    const QChar *d = text.constData();
    if (target >= n)
        return n;
    // Break after a blank, a tab or a line break, so that shaping never sees a word cut in
    // two. Tabs stay inside pieces: a piece per tab would make a text of tabs cost many
    // times its size.
    for (qsizetype j = target; j > start + MinPieceLength; --j) {
        if (d[j - 1] == u' ' || d[j - 1] == Del || d[j - 1] == Tab)
            return j;
    }
    qsizetype j = target;
    while (j < n && j < target + MaxPieceOverrun && continuesCluster(d[j]))
        ++j;
    return j;
}

double TextLayouter::pieceWidth(const QString &text, qsizetype start, qsizetype end)
{
    const QChar *d = text.constData();
    double sum = 0;
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = d[i].unicode();
        float &a = m_advance[c];
        if (a == NotMeasured) {
            if (!drawsAlone(c))
                a = NeedsShaping;
            else
                a = float(m_metrics->advance(TextLayout::shownChar(c)));
        }
        if (a == NeedsShaping)
            return m_metrics->width(shown(text, start, end));
        sum += a;
    }
    return sum;
}

std::optional<TextLayout> TextLayouter::layOut(const QString &text, const Cancelled &cancelled)
{
    TextLayout layout;
    layout.m_text = text;
    layout.m_pieceStart.clear();
    layout.m_pieceX.clear();
    const qsizetype n = text.size();
    // About one piece per PieceLength characters; reserved so that a text of megabytes
    // is not copied as its tables grow.
    layout.m_pieceStart.reserve(size_t(n / MinPieceLength + 2));
    layout.m_pieceX.reserve(size_t(n / MinPieceLength + 2));
    double x = 0;
    qsizetype pieces = 0;
    for (qsizetype start = 0; start < n;) {
        if (cancelled && ++pieces % PiecesPerCancelCheck == 0 && cancelled())
            return std::nullopt;
        const qsizetype end = pieceEnd(text, start);
        layout.m_pieceStart.push_back(start);
        layout.m_pieceX.push_back(x);
        // Runs between tabs are measured as they are drawn (TextLayout::pieceRuns).
        qsizetype from = start;
        for (qsizetype i = start; i < end; ++i) {
            if (text.at(i) != QChar(Tab))
                continue;
            if (i > from)
                x += pieceWidth(text, from, i);
            x = TextLayout::afterTab(x);
            from = i + 1;
        }
        if (end > from)
            x += pieceWidth(text, from, end);
        start = end;
    }
    layout.m_pieceStart.push_back(n);
    layout.m_pieceX.push_back(x);
    return layout;
}
