// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QWidget>

class GrabButton;

// The mark on the grab button whose field an active fill order pastes next: a black
// triangle pointing down at the top of the button and a bar along its foot, drawn over the
// button and transparent to the mouse. A shape, so that it does not rest on colour alone.
// Over a button that breaks a PAD rule, the rule's dotted line is drawn again on the bar, so
// that neither mark hides the other.
class NextMark : public QWidget
{
    Q_OBJECT

public:
    explicit NextMark(QWidget *parent = nullptr);
    // Shows the mark over target's rectangle (in the parent's coordinates), or hides it.
    // Call it again when target's rule mark changes.
    void markOver(const GrabButton *target);
    // Shows the mark over another widget of the parent (the name label, for a skip step),
    // wherever it sits among the parent's children.
    void markOverWidget(const QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ruleMark = false;
    QRect m_inside; // the target's contents rectangle, where its rule mark lies
};
