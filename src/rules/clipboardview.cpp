// SPDX-License-Identifier: MIT
#include "rules/clipboardview.h"

#include "platform/conversions.h"

// An empty label is as wide as the viewport, as it would be after sampling an empty
// clipboard; so a slide before the first sample cannot move the empty label aside.
ClipboardView::ClipboardView(double viewportWidth)
    : m_width(viewportWidth), m_viewport(viewportWidth)
{}

QString ClipboardView::oneLine(QString text)
{
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    qsizetype first = 0;
    while (first < n && in[first] != u'\r' && in[first] != u'\n')
        ++first;
    if (first == n)
        return text; // nothing to change: no copy of a large text
    QChar *out = text.data();
    for (qsizetype i = first; i < n; ++i) {
        if (out[i] == u'\r' || out[i] == u'\n')
            out[i] = LineBreak;
    }
    return text;
}

void ClipboardView::setText(const QString &text, const Measure &measure)
{
    m_text = text;
    m_width = measure(m_text);
}

bool ClipboardView::sample(std::optional<QString> clipboardText, const Measure &measure)
{
    bool changed = false;
    if (!clipboardText) {
        // A failed read empties the label; L stays, so the next text that comes starts
        // from the start only because it differs from the empty one.
        changed = !m_text.isEmpty();
        if (changed)
            setText(QString(), measure);
    } else {
        QString text = oneLine(std::move(*clipboardText));
        changed = text != m_text;
        if (changed) {
            m_left = 0;
            setText(text, measure);
        }
    }
    if (m_viewport > m_width)
        m_width = m_viewport;
    return changed;
}

bool ClipboardView::slideTick()
{
    const double before = m_left;
    if (m_direction == SlideDirection::Left) {
        const int32_t right = RoundHalfEven(m_left + m_width);
        if (right > m_viewport) {
            m_left -= SlideStep;
        } else {
            // Lines the label's right edge up with the viewport's.
            m_left -= right - m_viewport;
            m_direction = SlideDirection::None;
        }
    } else if (m_direction == SlideDirection::Right) {
        if (m_left > -SlideStep) {
            m_left = 0;
            m_direction = SlideDirection::None;
        } else {
            m_left += SlideStep;
        }
    }
    return m_left != before;
}

void ClipboardView::leftDown()
{
    m_direction = SlideDirection::Right;
}

void ClipboardView::leftUp()
{
    m_direction = SlideDirection::None;
}

void ClipboardView::rightDown()
{
    m_direction = SlideDirection::Left;
}

void ClipboardView::rightUp()
{
    m_direction = SlideDirection::None;
}

void ClipboardView::leftHomeClick()
{
    m_direction = SlideDirection::None;
    m_left = 0;
}

void ClipboardView::rightHomeClick()
{
    m_direction = SlideDirection::None;
    m_left = m_left - (m_left + m_width - m_viewport);
}
