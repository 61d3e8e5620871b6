// SPDX-License-Identifier: MIT
#include "bars/clipboardlabel.h"

#include "platform/twips.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr qsizetype PieceLength = 256;
constexpr qsizetype MinPieceLength = 128; // a blank this far back is still worth breaking at
constexpr qsizetype MaxPieceOverrun = 64; // how far a piece may grow to keep a cluster whole
constexpr float NotMeasured = -1;
constexpr float NeedsShaping = -2;
const QColor TextColour(0, 0, 255);
constexpr char16_t Del = 0x7f;
constexpr char16_t Tab = 0x09;
// Qt's default distance between tab stops, in pixels from the text's start.
constexpr double TabStop = 80;

// Characters that Qt draws with their own advance, without shaping, when the font
// prefers no shaping: then a run of them is exactly as wide as the sum of its characters.
// Controls (tabs), format characters, marks and complex scripts are laid out by Qt as a
// whole piece instead.
bool drawsAlone(char16_t c)
{
    if (c < 0x20)
        return false;
    if (c <= Del)
        return true;
    if (c < 0xa0 || !(c < 0x0590 || (c >= 0x2000 && c < 0x2c00)))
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
} // namespace

ClipboardLabel::ClipboardLabel(QWidget *parent) : QWidget(parent)
{
    // Without shaping and kerning for simple scripts, a text's width is the sum of its
    // characters' advances: measuring a megabyte text is then a table look-up per
    // character, and pieces drawn side by side line up as the whole text would.
    // Only these two are set: family and size still follow the bar.
    QFont f;
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setKerning(false);
    setFont(f);

    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TextColour);
    setPalette(pal);
    setProperty("shownText", QString());
}

double ClipboardLabel::setText(const QString &text)
{
    m_text = text;
    layOut();
    setProperty("shownText", m_text);
    setAccessibleName(m_text);
    update();
    return Twips::fromPixels(textWidthPixels());
}

void ClipboardLabel::setOffset(double twips)
{
    if (twips == m_offset)
        return;
    m_offset = twips;
    update();
}

qsizetype ClipboardLabel::pieceEnd(qsizetype start) const
{
    const qsizetype n = m_text.size();
    const qsizetype target = start + PieceLength;
    const QChar *d = m_text.constData();
    // A tab is a piece of its own: it reaches to the next tab stop counted from the
    // text's start, which only the whole layout knows. This holds for the last piece too.
    if (d[start] == Tab)
        return start + 1;
    for (qsizetype j = start; j < std::min(target, n); ++j) {
        if (d[j] == Tab)
            return j;
    }
    if (target >= n)
        return n;
    // Break after a blank or a line break, so that shaping never sees a word cut in two.
    for (qsizetype j = target; j > start + MinPieceLength; --j) {
        if (d[j - 1] == u' ' || d[j - 1] == Del)
            return j;
    }
    qsizetype j = target;
    while (j < n && j < target + MaxPieceOverrun && continuesCluster(d[j]))
        ++j;
    return j;
}

QString ClipboardLabel::shownPiece(qsizetype start, qsizetype end) const
{
    QString piece = m_text.mid(start, end - start);
    piece.replace(QChar(Del), QChar(LineBreakMark));
    return piece;
}

double ClipboardLabel::pieceWidth(const QFontMetricsF &fm, qsizetype start, qsizetype end)
{
    if (m_advance.empty())
        m_advance.assign(0x10000, NotMeasured);
    const QChar *d = m_text.constData();
    double sum = 0;
    for (qsizetype i = start; i < end; ++i) {
        const char16_t c = d[i].unicode();
        float &a = m_advance[c];
        if (a == NotMeasured) {
            if (!drawsAlone(c))
                a = NeedsShaping;
            else
                a = float(fm.horizontalAdvance(QChar(c == Del ? LineBreakMark : c)));
        }
        if (a == NeedsShaping)
            return fm.horizontalAdvance(shownPiece(start, end));
        sum += a;
    }
    return sum;
}

void ClipboardLabel::layOut()
{
    m_pieceStart.clear();
    m_pieceX.clear();
    const QFontMetricsF fm(font());
    const qsizetype n = m_text.size();
    double x = 0;
    for (qsizetype start = 0; start < n;) {
        const qsizetype end = pieceEnd(start);
        m_pieceStart.push_back(start);
        m_pieceX.push_back(x);
        if (m_text.at(start) == Tab)
            x = (std::floor(x / TabStop) + 1) * TabStop;
        else
            x += pieceWidth(fm, start, end);
        start = end;
    }
    m_pieceStart.push_back(n);
    m_pieceX.push_back(x);
}

double ClipboardLabel::baseline() const
{
    const QFontMetricsF fm(font());
    return std::round(std::max(1.0, std::min(fm.ascent(), height() - fm.descent())));
}

void ClipboardLabel::paintEvent(QPaintEvent *event)
{
    m_lastDrawn = 0;
    if (m_pieceStart.size() < 2)
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF fm(font());
    const double y = baseline();
    // Whole pixels, as the label's place would be.
    const double origin = std::round(m_offset / Twips::perPixel());

    // Glyphs may reach a little beyond their advance: draw pieces near the edges too.
    const double slack = fm.height();
    const double from = event->rect().left() - origin - slack;
    const double to = event->rect().right() + 1 - origin + slack;
    const auto pieces = qsizetype(m_pieceStart.size()) - 1;
    qsizetype k = std::upper_bound(m_pieceX.begin(), m_pieceX.end(), from) - m_pieceX.begin() - 1;
    k = std::max<qsizetype>(k, 0);
    for (; k < pieces && m_pieceX[k] < to; ++k) {
        const qsizetype start = m_pieceStart[k];
        const qsizetype end = m_pieceStart[k + 1];
        if (m_text.at(start) == Tab)
            continue;
        p.drawText(QPointF(origin + m_pieceX[k], y), shownPiece(start, end));
        m_lastDrawn += end - start;
    }
}

void ClipboardLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_advance.clear();
        layOut();
        update();
    }
    QWidget::changeEvent(event);
}
