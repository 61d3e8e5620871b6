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
    setAccessibleName(m_layout->text());
    update();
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
    for (qsizetype k = layout.pieceAt(from); k < layout.pieceCount() && layout.pieceX(k) < to;
         ++k) {
        if (layout.isTab(k))
            continue;
        p.drawText(QPointF(origin + layout.pieceX(k), y), layout.shownPiece(k));
        m_lastDrawn += layout.pieceEnd(k) - layout.pieceStart(k);
    }
}

void ClipboardLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        emit fontChanged();
    QWidget::changeEvent(event);
}
