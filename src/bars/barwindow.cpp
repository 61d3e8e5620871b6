// SPDX-License-Identifier: MIT
#include "bars/barwindow.h"

#include "platform/twips.h"
#include "rules/placement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// Any button other than left, right or middle maps to 0, so a handler still gets the press or
// release, with button 0.
int mouseButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return 0;
    }
}

// Builds the bit set from each held button; holding left and middle, for example, gives Left |
// Middle.
int mouseButtonsCode(Qt::MouseButtons buttons)
{
    int code = 0;
    if (buttons & Qt::LeftButton)
        code |= MouseButton::Left;
    if (buttons & Qt::RightButton)
        code |= MouseButton::Right;
    if (buttons & Qt::MiddleButton)
        code |= MouseButton::Middle;
    return code;
}

BarWindow::BarWindow(double clientWidthTwips, double clientHeightTwips, const QColor &background,
                     QWidget *parent)
    : QWidget(parent)
{
    // The window is the client area plus the border on each side: a client area of 100 px gives a
    // window 102 px wide.
    const int b = BorderPixels;
    setFixedSize(Twips::toPixels(clientWidthTwips) + 2 * b,
                 Twips::toPixels(clientHeightTwips) + 2 * b);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(true);
    // Only a starting value; moveTwips() replaces it, and every mouse position is measured from
    // it.
    m_place = pos();
}

void BarWindow::installBarFont()
{
    QFont font = QApplication::font();
    // 10 px at 96 DPI, scaled by the same logical DPI as the twips, so that captions grow
    // with their buttons on a denser screen.
    font.setPixelSize(static_cast<int>(std::lround(10.0 * Twips::logicalDpi() / 96.0)));
    QApplication::setFont(font, "BarWindow");
}

void BarWindow::placeControl(QWidget *child, double left, double top, double width, double height)
{
    const int b = BorderPixels;
    // Shifted by the border, so twips 0, 0 is the client area's top left, not the window's.
    const QRect place(Twips::toPixels(left) + b, Twips::toPixels(top) + b, Twips::toPixels(width),
                      Twips::toPixels(height));
    child->setGeometry(place);
    // Controls that reach beyond the client area (a list or panel set a little above it)
    // are cut at its edge, so that they never paint over the border.
    const QRect client = rect().adjusted(b, b, -b, -b);
    // The mask is in the child's own coordinates: a child placed at y 0, inside a 1 px border,
    // keeps its rows from y 1 down.
    if (client.contains(place))
        child->clearMask();
    else
        child->setMask(QRegion(client.intersected(place).translated(-place.topLeft())));
}

TwipsRect BarWindow::twipsRect() const
{
    // Reads the recorded place, not pos(), so the rect is where the bar last put itself.
    return {Twips::fromPixels(m_place.x()), Twips::fromPixels(m_place.y()),
            Twips::fromPixels(width()), Twips::fromPixels(height())};
}

void BarWindow::moveTwips(double left, double top)
{
    // The place is recorded before the move, so events that arrive afterwards are measured from
    // the new place.
    m_place = QPoint(Twips::toPixels(left), Twips::toPixels(top));
    move(m_place);
}

void BarWindow::passMouseEventsOn(QWidget *child)
{
    child->installEventFilter(this);
}

void BarWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // The -1 adjustment keeps the right and bottom lines inside the window; drawn on rect() itself
    // they would fall one pixel outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

QPoint BarWindow::controlOrigin(const QWidget *control) const
{
    // For the bar itself the origin is the client area's corner, one border width in; another
    // control's origin comes from its position within the window.
    if (control == this)
        return m_place + QPoint(BorderPixels, BorderPixels);
    return m_place + control->mapTo(this, QPoint(0, 0));
}

QPointF BarWindow::controlTwips(const QWidget *control, const QMouseEvent *event) const
{
    // A bar at 100, 50 that takes an event at global 110.5, 60 on its own surface gives 9.5, 9
    // pixels, then converted to twips.
    const QPointF local = event->globalPosition() - QPointF(controlOrigin(control));
    return {Twips::fromPixels(local.x()), Twips::fromPixels(local.y())};
}

bool BarWindow::handleMouse(const QWidget *control, QMouseEvent *event)
{
    const QPointF at = controlTwips(control, event);
    // True for the four mouse kinds, so the event filter consumes them and a label never handles
    // them itself.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        emit barMouseDown(mouseButtonCode(event->button()), at.x(), at.y());
        return true;
    case QEvent::MouseMove:
        emit barMouseMove(mouseButtonsCode(event->buttons()), at.x(), at.y());
        return true;
    case QEvent::MouseButtonRelease:
        emit barMouseUp(mouseButtonCode(event->button()), at.x(), at.y());
        return true;
    case QEvent::MouseButtonDblClick:
        emit barDoubleClick();
        return true;
    default:
        return false;
    }
}

void BarWindow::mousePressEvent(QMouseEvent *event)
{
    handleMouse(this, event);
}

void BarWindow::mouseMoveEvent(QMouseEvent *event)
{
    handleMouse(this, event);
}

void BarWindow::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouse(this, event);
}

void BarWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    handleMouse(this, event);
}

void BarWindow::noteLabelClick(QWidget *label, const QMouseEvent *event)
{
    // Only the left button starts or ends a click; other buttons leave the recorded press as it
    // is.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressedLabel = label;
        m_labelPress = at;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The label moves with the bar during a drag, so only the screen tells a drag.
        const int moved = (at - m_labelPress).manhattanLength();
        // A press at 200, 10 and a release at 203, 11 are 4 apart: a click when the drag distance
        // is greater than 4.
        const bool click = m_pressedLabel == label && moved < QApplication::startDragDistance();
        m_pressedLabel = nullptr;
        if (click)
            emit labelClicked(label);
    }
}

bool BarWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (auto *w = qobject_cast<QWidget *>(watched)) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Runs before handleMouse, so labelClicked is emitted before barMouseUp for the same
            // release.
            noteLabelClick(w, mouse);
            return handleMouse(w, mouse);
        }
        break;
    default:
        break;
    }
    // Non-mouse events, and any watched object that is not a widget, go on to the base filter.
    return QWidget::eventFilter(watched, event);
}
