// SPDX-License-Identifier: MIT
#include "bars/nextmark.h"

#include "bars/grabbutton.h"

#include <QPainter>
#include <QPainterPath>

// The mark is a sibling of the buttons, laid over one of them; it starts hidden until markOver or
// markOverWidget places it.
NextMark::NextMark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nextMark"));
    // Presses and releases fall through to the button beneath, so a marked button still clicks and
    // shows its pressed cursor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void NextMark::markOver(const GrabButton *target)
{
    if (!target) {
        hide();
        return;
    }
    m_ruleMark = target->isRuleBroken();
    m_inside = target->contentsRect();
    setGeometry(target->geometry());
    raise();
    show();
    update();
}

void NextMark::markOverWidget(const QWidget *target)
{
    m_ruleMark = false;
    // mapTo walks up from target to this mark's parent, so target may sit inside nested children,
    // but that parent must be one of target's ancestors.
    const QRect area(target->mapTo(parentWidget(), QPoint(0, 0)), target->size());
    m_inside = QRect(QPoint(0, 0), area.size());
    setGeometry(area);
    raise();
    show();
    update();
}

void NextMark::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink(0, 0, 0);
    const int w = width();
    const int h = height();
    // A triangle of 7 px across at the top, clear of most captions' ink.
    QPainterPath triangle;
    // With w = 40 the top edge runs from x 16.5 to 23.5 on y = 1 and the tip is at (20, 4.5).
    triangle.moveTo(w / 2.0 - 3.5, 1);
    triangle.lineTo(w / 2.0 + 3.5, 1);
    triangle.lineTo(w / 2.0, 4.5);
    triangle.closeSubpath();
    p.fillPath(triangle, ink);
    // A bar two pixels high along the foot, inside the border.
    p.fillRect(QRect(2, h - 3, w - 4, 2), ink);
    // Painted after the foot bar so its dots lie on top where the two overlap. With a button's 1
    // px margins the inside's bottom row is h - 2, the bar's lower row.
    if (m_ruleMark)
        GrabButton::paintRuleMark(p, m_inside);
}
