// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QLabel>

// lblGrab(i): a label that acts as a button. Its caption is drawn in a font small enough
// for every caption of the bar to fit its button with a pixel to spare, and in a strong
// red while its field is too long for the form it is meant for. To assistive technology
// it is a button named by its caption and field ("Title, Program_Name"), which can be
// pressed.
class GrabButton : public QLabel
{
    Q_OBJECT

public:
    // Dark enough to read on the descriptions' background (contrast 5.9:1, more than the
    // 4.5:1 asked of small text), red enough to stand out among black captions.
    static QColor overLimitColour() { return QColor(192, 0, 0); }

    GrabButton(int index, QWidget *parent = nullptr);

    // Marks the caption as too long for its form, or not.
    void setOverLimit(bool over);
    bool isOverLimit() const { return m_overLimit; }

    // Dark orange, apart from the over-limit red and the black captions; readable on every
    // group's background (contrast above 3:1, as asked of a graphic mark).
    static QColor ruleMarkColour() { return QColor(168, 84, 0); }
    // Marks the field as breaking a rule of the PAD format, or not: a dotted line along
    // the bottom of the button's inside, where no caption's ink reaches, so the mark is a
    // shape and not a colour alone.
    void setRuleBroken(bool broken);
    bool isRuleBroken() const { return m_ruleBroken; }

    // The largest pixel size, up to base's, at which every caption of the grab table fits
    // a button whose inside is contents, with one free pixel between the caption's ink and
    // the border on each side.
    static QFont captionFont(const QFont &base, const QSize &contents);

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    // Assistive technology pressed the button (its "press" action).
    void pressedByAssistiveTechnology();

private:
    bool m_overLimit = false;
    bool m_ruleBroken = false;
};
