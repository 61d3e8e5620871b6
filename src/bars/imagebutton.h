// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QPixmap>

// An image button of the clipboard text bar: a picture in a single border. A click is a
// left press and release over it (clicked()); besides, it reports the press and release of
// any mouse button, also one released away from it, which is what holds an arrow. Being
// pressed does not change its look, and it never takes the keyboard focus.
class ImageButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ImageButton(const QPixmap &picture, QWidget *parent = nullptr);

signals:
    // button: 1 left, 2 right, 4 middle.
    void mouseDown(int button);
    void mouseUp(int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
};
