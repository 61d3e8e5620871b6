// SPDX-License-Identifier: MIT
#include "bars/fonttextmetrics.h"

#include "bars/clipboardlabel.h"

// m_font is declared before m_metrics, so it is made first and the metrics are built from the
// finished font.
FontTextMetrics::FontTextMetrics(const QString &fontDescription)
    : m_font(fontOf(fontDescription)), m_metrics(m_font)
{}

QFont FontTextMetrics::fontOf(const QString &description)
{
    QFont font;
    font.fromString(description);
    // Sets shaping and kerning again, because the description does not keep all of textFont's
    // settings.
    return ClipboardLabel::textFont(font);
}

double FontTextMetrics::advance(char16_t c)
{
    return m_metrics.horizontalAdvance(QChar(c));
}

double FontTextMetrics::width(const QString &text)
{
    return m_metrics.horizontalAdvance(text);
}
