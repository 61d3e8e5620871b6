// SPDX-License-Identifier: MIT
#pragma once

#include "fill/fillorder.h"

#include <optional>

// Where the filling of a form stands: the active fill order, or, without one, the 23 grab
// buttons in bar order, and the step that comes next. Plain logic; the bar shows it and
// the next-field keys move it.
class FillRun
{
public:
    // The step to carry out now: a grab button to paste (then Tab), or a skip (Tab only).
    struct Step
    {
        int step = FillOrder::Skip; // a grab button's index, or FillOrder::Skip
        int position = 0;           // its place in the order, from 0
    };

    // Makes order the active one (nullopt: none, the buttons in bar order) and starts it
    // from its first step.
    void choose(std::optional<FillOrder> order);
    const std::optional<FillOrder> &activeOrder() const { return m_order; }
    // The order's steps: the active order's, or the 23 buttons in bar order.
    QList<int> steps() const;

    // Back to the first step (another PAD file was loaded, the order was chosen again, or
    // the restart key was pressed).
    void restart();
    // The next-field key: the step to carry out, and the run moves past it. nullopt once
    // the last step is done: the order has ended, and the key does nothing until it
    // starts again.
    std::optional<Step> advance();
    // The back key: one step back (from the end, to the last step); nothing before the
    // first.
    void back();
    // A click on grab button index: when it is the button marked as next, the run moves
    // past it (and past the skip steps before it).
    void clicked(int index);

    // The button marked as the next one: that of the first step from here on that is not a
    // skip; nullopt when the order has ended or only skips are left. Without an active
    // order the walk through the bar shows a mark only once it has begun.
    std::optional<int> markedButton() const;
    int position() const { return m_position; } // the next step's place, from 0
    bool hasEnded() const { return m_position >= steps().size(); }
    bool hasBegun() const { return m_begun; }
    // The text of the name label's tooltip line: "Example Site: step 4 of 7, skip";
    // empty without an active order.
    QString statusText() const;

private:
    std::optional<int> markPosition() const;

    std::optional<FillOrder> m_order;
    int m_position = 0;
    bool m_begun = false; // the walk without an order has moved at least once
};
