// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// The mark on the grab button whose field an active fill order pastes next: a black
// triangle pointing down at the top of the button and a bar along its foot, drawn over the
// button and transparent to the mouse. A shape, so that it does not rest on colour alone.
class NextMark : public QWidget
{
    Q_OBJECT

public:
    explicit NextMark(QWidget *parent = nullptr);
    // Shows the mark over target's rectangle (in the parent's coordinates), or hides it.
    void markOver(const QWidget *target);

protected:
    void paintEvent(QPaintEvent *event) override;
};
