// SPDX-License-Identifier: MIT
#include "rules/clipboardview.h"

#include "platform/conversions.h"

#include <algorithm>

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

ClipboardSample ClipboardView::prepareSample(const QString &shown,
                                             std::optional<QString> clipboardText,
                                             const Measure &measure)
{
    ClipboardSample sample;
    if (!clipboardText) {
        // A failed read empties the label; L stays, so the next text that comes starts
        // from the start only because it differs from the empty one.
        sample.failed = true;
        sample.changed = !shown.isEmpty();
    } else {
        sample.text = oneLine(std::move(*clipboardText));
        sample.changed = sample.text != shown;
    }
    if (sample.changed)
        sample.width = measure(sample.text);
    return sample;
}

bool ClipboardView::take(const ClipboardSample &sample)
{
    if (sample.changed) {
        if (!sample.failed)
            m_left = 0;
        m_text = sample.text;
        m_width = sample.width;
    }
    if (m_viewport > m_width)
        m_width = m_viewport;
    return sample.changed;
}

void ClipboardView::remeasure(double width)
{
    m_width = std::max(width, m_viewport);
}

bool ClipboardView::slideTick()
{
    const double before = m_left;
    if (m_direction == SlideDirection::TowardsEnd) {
        const int32_t right = RoundHalfEven(m_left + m_width);
        if (right > m_viewport) {
            m_left -= SlideStep;
        } else {
            // Lines the label's right edge up with the viewport's.
            m_left -= right - m_viewport;
            m_direction = SlideDirection::None;
        }
    } else if (m_direction == SlideDirection::TowardsStart) {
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
    m_direction = SlideDirection::TowardsStart;
}

void ClipboardView::leftUp()
{
    m_direction = SlideDirection::None;
}

void ClipboardView::rightDown()
{
    m_direction = SlideDirection::TowardsEnd;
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
