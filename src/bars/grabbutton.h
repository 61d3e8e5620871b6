// SPDX-License-Identifier: MIT
#pragma once

#include "pad/padfields.h"

#include <QAbstractButton>
#include <QColor>
#include <QCursor>

#include <optional>

class QPainter;

// lblGrab(i): one of the 23 grab buttons. It looks as the bar's labels do: its group's
// background, a plain 1 px box and a centred caption, drawn in a font small enough for
// every caption of the bar to fit its button with a pixel to spare, and in a strong red
// while its field is too long for the form it is meant for. A dotted dark-orange line along
// its bottom edge marks a field that breaks a rule of the PAD format. Being pressed changes
// only the cursor: while any mouse button is held on it, it shows the pressed cursor.
//
// A left click asks for the field as written, a Shift+click for it decoded (grabbed()).
// The second press of a double-click is no click of its own when it asks for the form
// that the first click of the pair just copied; with Shift pressed or let go in between
// it asks for the other form and clicks. It never takes the keyboard focus. Assistive
// technology sees a button named by its caption and field, whose "press" action copies
// the field as written.
class GrabButton : public QAbstractButton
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

    // The cursor shown while a mouse button is held on the button.
    void setPressedCursor(const QCursor &cursor) { m_pressedCursor = cursor; }
    // Dark orange, apart from the over-limit red and the black captions; readable on every
    // group's background (contrast above 3:1, as asked of a graphic mark).
    static QColor ruleMarkColour() { return QColor(168, 84, 0); }
    // Marks the field as breaking a rule of the PAD format, or not: a dotted line along
    // the bottom of the button's inside, where no caption's ink reaches, so the mark is a
    // shape and not a colour alone.
    void setRuleBroken(bool broken);
    bool isRuleBroken() const { return m_ruleBroken; }
    // Paints that mark along the bottom of inside, a button's contents rectangle in
    // painter's coordinates; for whatever is drawn over the button (NextMark).
    static void paintRuleMark(QPainter &painter, const QRect &inside);

    // The largest pixel size, up to base's, at which every caption of the grab table fits
    // a button whose inside is contents, with one free pixel between the caption's ink and
    // the border on each side.
    static QFont captionFont(const QFont &base, const QSize &contents);

signals:
    // The button was clicked: the field is wanted in form.
    void grabbed(FieldForm form);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_overLimit = false;
    QCursor m_pressedCursor;
    FieldForm m_clickForm = FieldForm::AsWritten; // of the click being made, from its release
    std::optional<FieldForm> m_lastForm;          // of the button's latest click
    bool m_ruleBroken = false;
};
