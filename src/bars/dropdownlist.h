// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>

// A choice-only drop-down list that says when it is about to drop down, so that its
// entries can be filled anew before the user sees them.
class DropDownList : public QComboBox
{
    Q_OBJECT

public:
    explicit DropDownList(QWidget *parent = nullptr);

    void showPopup() override;

protected:
    // The wheel would step through the entries and load each one in passing, from a list
    // that was not filled anew; the list changes only through its drop-down.
    void wheelEvent(QWheelEvent *event) override;

signals:
    // Emitted before the list drops down; handlers may change the entries.
    void aboutToDropDown();
};
