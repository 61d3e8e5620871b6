// SPDX-License-Identifier: MIT
#include "bars/dropdownlist.h"

#include <QWheelEvent>

// Emits before the base class shows the popup, so entries that a handler refills are the ones
// shown.
DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void DropDownList::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}

void DropDownList::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}
