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
const QColor TextColour(0, 0, 255);
} // namespace

ClipboardLabel::ClipboardLabel(QWidget *parent)
    : QWidget(parent), m_layout(std::make_shared<const TextLayout>())
{
    // Only textFont's two settings are set: family and size still follow the bar.
    setFont(textFont(QFont()));

    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TextColour);
    setPalette(pal);
    setProperty("shownText", QString());
}

QFont ClipboardLabel::textFont(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    return font;
}

void ClipboardLabel::setLayout(std::shared_ptr<const TextLayout> layout)
{
    m_layout = layout ? std::move(layout) : std::make_shared<const TextLayout>();
    setProperty("shownText", m_layout->text());
    setAccessibleName(accessibleSummary(m_layout->text()));
    update();
}

QString ClipboardLabel::accessibleSummary(const QString &text)
{
    if (text.size() <= SummaryLength)
        return text;
    // Cut between characters, never inside a surrogate pair.
    qsizetype cut = SummaryLength;
    if (text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("\u2026 (%1 characters)").arg(text.size());
}

void ClipboardLabel::setOffset(double twips)
{
    if (twips == m_offset)
        return;
    m_offset = twips;
    update();
}

double ClipboardLabel::baseline() const
{
    const QFontMetricsF fm(font());
    return std::round(std::max(1.0, std::min(fm.ascent(), height() - fm.descent())));
}

void ClipboardLabel::paintEvent(QPaintEvent *event)
{
    m_lastDrawn = 0;
    const TextLayout &layout = *m_layout;
    if (layout.pieceCount() < 1)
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
    const auto runWidth = [&fm](const QString &run) { return fm.horizontalAdvance(run); };
    const auto draw = [&](qsizetype k) {
        for (const TextLayout::Run &run : layout.pieceRuns(k, runWidth)) {
            if (run.x < to)
                p.drawText(QPointF(origin + run.x, y), run.text);
        }
        m_lastDrawn += layout.pieceEnd(k) - layout.pieceStart(k);
    };
    for (qsizetype k = layout.pieceAt(from); k < layout.pieceCount() && layout.pieceX(k) < to;
         ++k) {
        draw(k);
        // Pieces that take no room (zero-width spaces, marks without a base) all start at
        // the same x and would draw over one another: the first one stands for them, and
        // the last one that starts there is drawn for what may follow them in it.
        if (layout.pieceX(k + 1) == layout.pieceX(k)) {
            const qsizetype last = layout.pieceAt(layout.pieceX(k));
            if (last > k) {
                draw(last);
                k = last;
            }
        }
    }
}

void ClipboardLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        emit fontChanged();
    QWidget::changeEvent(event);
}
