#pragma once

#include <QLabel>

// lblGrab(i): a label that acts as a button. Its caption is drawn in a font small enough
// for every caption of the bar to fit its button with a pixel to spare. To assistive
// technology it is a button named by its caption and field ("Title, Program_Name"), which
// can be pressed.
class GrabButton : public QLabel
{
    Q_OBJECT

public:
    GrabButton(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }

    // The largest pixel size, up to base's, at which every caption of the grab table fits
    // a button whose inside is contents, with one free pixel between the caption's ink and
    // the border on each side.
    static QFont captionFont(const QFont &base, const QSize &contents);

signals:
    // Assistive technology pressed the button (its "press" action).
    void pressedByAssistiveTechnology();

private:
    int m_index;
};
