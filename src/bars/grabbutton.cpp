// SPDX-License-Identifier: MIT
#include "bars/grabbutton.h"

#include <QFrame>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {

// The fewest pixels left free between caption's ink and any edge of an inside of size
// contents, with the caption drawn centred as the button draws it.
int freePixels(const QFont &font, const QString &caption, const QSize &contents)
{
    QImage image(contents, QImage::Format_RGB32);
    const QRgb background = qRgb(255, 255, 255);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, caption);
    }
    const int w = image.width();
    const int h = image.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (line[x] != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::min(w, h); // no ink at all
    return std::min({left, w - 1 - right, top, h - 1 - bottom});
}

// Shift asks for the field decoded. It is read from the mouse event: the window manager
// gives the bar no keyboard focus, but the X server reports the modifiers with each button
// event.
FieldForm formOf(const QMouseEvent *mouse)
{
    return mouse->modifiers().testFlag(Qt::ShiftModifier) ? FieldForm::Decoded
                                                          : FieldForm::AsWritten;
}

} // namespace

GrabButton::GrabButton(int index, QWidget *parent) : QAbstractButton(parent)
{
    setText(QString::fromLatin1(GrabTable[static_cast<size_t>(index)].caption));
    // Drawn in the window's colours, as the bar's other controls are, not a button's.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setContentsMargins(1, 1, 1, 1); // inside the box
    // A bar never takes the keyboard focus from the window the user works in.
    setFocusPolicy(Qt::NoFocus);
    // Every press is the button's own, of whatever mouse button: it never drags the bar
    // or opens the menu.
    setAttribute(Qt::WA_NoMousePropagation);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_lastForm = m_clickForm;
        emit grabbed(m_clickForm);
    });
}

void GrabButton::setOverLimit(bool over)
{
    if (over == m_overLimit)
        return;
    m_overLimit = over;
    QPalette pal = palette();
    // A bar is never the active window (the window manager gives it no focus), so the
    // inactive colours are the ones that show; a greyed caption stays grey.
    const QPalette &normal = parentWidget() ? parentWidget()->palette() : QPalette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText,
                     over ? overLimitColour() : normal.color(group, QPalette::WindowText));
    }
    setPalette(pal);
}

void GrabButton::setRuleBroken(bool broken)
{
    if (broken == m_ruleBroken)
        return;
    m_ruleBroken = broken;
    update();
}

QFont GrabButton::captionFont(const QFont &base, const QSize &contents)
{
    // Measured as drawn rather than from the font's metrics, which round the ink out to
    // whole pixels and would take a size smaller than needed.
    QFont font = base;
    for (int pixels = QFontInfo(base).pixelSize(); pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        bool fits = true;
        for (const GrabRow &row : GrabTable)
            fits = fits && freePixels(font, QString::fromLatin1(row.caption), contents) >= 1;
        if (fits)
            return font;
    }
    return font;
}

void GrabButton::paintEvent(QPaintEvent *)
{
    // The plain box and centred caption of a framed label, through the same style calls;
    // a held button looks no different.
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.frameShape = QFrame::Box;
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignCenter | Qt::TextForceLeftToRight,
                          frame.palette, isEnabled(), text(), foregroundRole());
    if (m_ruleBroken)
        paintRuleMark(painter, contentsRect());
}

void GrabButton::paintRuleMark(QPainter &painter, const QRect &inside)
{
    // A dotted line along the bottom of the inside, clear of the caption's ink and of the
    // box: a button without findings stays exactly a framed label.
    QPen pen(ruleMarkColour());
    pen.setWidth(1);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawLine(inside.left() + 1, inside.bottom(), inside.right() - 1, inside.bottom());
}

void GrabButton::mousePressEvent(QMouseEvent *event)
{
    setCursor(m_pressedCursor);
    QAbstractButton::mousePressEvent(event); // the left button presses the button
}

void GrabButton::mouseReleaseEvent(QMouseEvent *event)
{
    unsetCursor();
    m_clickForm = formOf(event);
    QAbstractButton::mouseReleaseEvent(event); // clicks when it releases a press over it
    m_clickForm = FieldForm::AsWritten;
}

void GrabButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click is no click of its own when the first click just
    // copied the field in the form it asks for.
    if (event->button() == Qt::LeftButton && m_lastForm == formOf(event)) {
        setCursor(m_pressedCursor);
        return;
    }
    mousePressEvent(event);
}
