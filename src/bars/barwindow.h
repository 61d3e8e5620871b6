// SPDX-License-Identifier: MIT
#pragma once

#include "rules/barhost.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class QMouseEvent;

// The common ground of both bars: a frameless strip with a 1 px border drawn by itself
// around a client area, controls placed in twips within that client area, and the mouse
// events of its surface (and of the labels that pass theirs on) reported in twips
// relative to the control that took them.
//
// Mouse positions are taken from the event's global position less the control's place
// on screen as the bar itself last set it, so a drag stays exact even when events from
// before a move are still queued.
class BarWindow : public QWidget
{
    Q_OBJECT

public:
    BarWindow(double clientWidthTwips, double clientHeightTwips, const QColor &background,
              QWidget *parent = nullptr);

    // Places child at left, top with width, height, all twips within the client area.
    void placeControl(QWidget *child, double left, double top, double width, double height);

    // The whole window, border included, in screen twips.
    TwipsRect twipsRect() const;
    void moveTwips(double left, double top);

    // Lets child (a label) pass its mouse down, move, up and double-click on to the bar's
    // handlers, with its own coordinates. A left press and release on it with the mouse
    // (nearly) still between them is also reported as labelClicked().
    void passMouseEventsOn(QWidget *child);

    static constexpr int BorderPixels = 1;

    // The bars' font: the platform font at 10 px at 96 DPI, scaled as the twips are (so
    // call it after Twips::setLogicalDpi), set as the application's default for every bar
    // window. Menus and message boxes keep the platform's own.
    static void installBarFont();

signals:
    // button: 1 left, 2 right, 4 middle; buttons: those held, as a bit set; x, y: twips
    // within the control that took the event.
    void barMouseDown(int button, double x, double y);
    void barMouseMove(int buttons, double x, double y);
    void barMouseUp(int button, double x, double y);
    void barDoubleClick();
    // A left click on a label that passes its mouse events on: press and release less
    // than the drag distance apart on screen, so the end of a drag is no click.
    void labelClicked(QWidget *label);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // x, y in twips relative to control's top left (the client area for the bar itself).
    QPointF controlTwips(const QWidget *control, const QMouseEvent *event) const;
    bool handleMouse(const QWidget *control, QMouseEvent *event);
    void noteLabelClick(QWidget *label, const QMouseEvent *event);
    // The screen place (pixels) of control's origin, from the bar's own record of where it
    // stands.
    QPoint controlOrigin(const QWidget *control) const;

    QPoint m_place;                    // where this bar last put itself, in screen pixels
    QWidget *m_pressedLabel = nullptr; // the label a left press began on
    QPoint m_labelPress;               // where, on screen
};

// Button codes of the handlers from Qt's.
int mouseButtonCode(Qt::MouseButton button);
int mouseButtonsCode(Qt::MouseButtons buttons);
