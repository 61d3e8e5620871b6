#include "bars/dropdownlist.h"

DropDownList::DropDownList(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
}

void DropDownList::showPopup()
{
    emit aboutToDropDown();
    QComboBox::showPopup();
}
