// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

// An image button: a picture in a single border, reporting mouse down and up with any
// button and a click with the left one.
class ImageButton : public QWidget
{
    Q_OBJECT

public:
    explicit ImageButton(const QPixmap &picture, QWidget *parent = nullptr);

signals:
    // button: 1 left, 2 right, 4 middle.
    void mouseDown(int button);
    void mouseUp(int button);
    // The left button was pressed and released on the button.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    bool m_leftPressed = false;
};
