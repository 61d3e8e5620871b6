// SPDX-License-Identifier: MIT
#include "fill/fillrun.h"

#include "pad/padfields.h"

void FillRun::choose(std::optional<FillOrder> order)
{
    m_order = std::move(order);
    restart();
}

// Built anew at each call. Without an order, step i is button i, so this walk has no skip steps.
QList<int> FillRun::steps() const
{
    if (m_order)
        return m_order->steps;
    QList<int> all;
    all.reserve(GrabCount);
    for (int i = 0; i < GrabCount; ++i)
        all.append(i);
    return all;
}

void FillRun::restart()
{
    m_position = 0;
    m_begun = false;
}

std::optional<FillRun::Step> FillRun::advance()
{
    const QList<int> all = steps();
    // At the end the position is left where it is, so a later back lands on the last step.
    if (m_position >= all.size())
        return std::nullopt;
    // The step carries its own position, taken before the increment, so the first step is at 0.
    const Step step{all[m_position], m_position};
    ++m_position;
    m_begun = true;
    return step;
}

void FillRun::back()
{
    if (m_position > 0) {
        --m_position;
        m_begun = true;
    }
}

// Only the button marked as next moves the run. With steps [0, Skip, Skip, 4] at position 1 the
// mark is at place 3, so a click on button 4 sets the position to 4, past both skips, and a click
// on any other button changes nothing.
void FillRun::clicked(int index)
{
    // Clicks alone never start the walk through the bar: only the key does.
    if (!m_order && !m_begun)
        return;
    const std::optional<int> at = markPosition();
    if (at && steps()[*at] == index) {
        m_position = *at + 1;
        m_begun = true;
    }
}

std::optional<int> FillRun::markPosition() const
{
    const QList<int> all = steps();
    // The first step at or after the current position that is not a skip; the current step itself
    // counts.
    for (int i = m_position; i < all.size(); ++i) {
        if (all[i] != FillOrder::Skip)
            return i;
    }
    return std::nullopt;
}

std::optional<int> FillRun::markedButton() const
{
    if (!m_order && !m_begun)
        return std::nullopt;
    const std::optional<int> at = markPosition();
    if (!at)
        return std::nullopt;
    return steps()[*at];
}

QString FillRun::statusText() const
{
    if (!m_order)
        return QString();
    const QList<int> all = steps();
    // Past the last step the text gives the total instead of a step.
    if (m_position >= all.size())
        return m_order->name + QStringLiteral(": done, all %1 steps").arg(all.size());
    return m_order->name + QStringLiteral(": step %1 of %2, %3")
                               .arg(m_position + 1)
                               .arg(all.size())
                               .arg(FillOrder::stepName(all[m_position]));
}
