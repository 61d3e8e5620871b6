// SPDX-License-Identifier: MIT
#include "bars/imagebutton.h"

#include "bars/barwindow.h"

#include <QMouseEvent>
#include <QPainter>

ImageButton::ImageButton(const QPixmap &picture, QWidget *parent)
    : QAbstractButton(parent), m_picture(picture)
{
    setFocusPolicy(Qt::NoFocus);
    // Every press is the button's own, of whatever mouse button: it never drags the bar.
    setAttribute(Qt::WA_NoMousePropagation);
}

void ImageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture's ground is transparent: the bar's background shows around the glyph.
    const QSize s = m_picture.deviceIndependentSize().toSize();
    p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, m_picture);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ImageButton::mousePressEvent(QMouseEvent *event)
{
    // A double-click's second press arrives here too (QWidget's default), as a press.
    emit mouseDown(mouseButtonCode(event->button()));
    QAbstractButton::mousePressEvent(event);
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseUp(mouseButtonCode(event->button()));
    QAbstractButton::mouseReleaseEvent(event);
}
