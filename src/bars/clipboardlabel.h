// SPDX-License-Identifier: MIT
#pragma once

#include "rules/textlayout.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

// lblClipboard: the clipboard text bar's text, on one line, drawn at an offset. The text
// can be megabytes long, far wider than any widget may be, so this widget only spans the
// viewport and draws the part of its TextLayout that falls in it. The layout is made
// elsewhere (off the user-interface thread for a large text) and handed over whole.
class ClipboardLabel : public QWidget
{
    Q_OBJECT

public:
    static constexpr char16_t LineBreakMark = TextLayout::LineBreakMark;

    explicit ClipboardLabel(QWidget *parent = nullptr);

    // The font a text is laid out and drawn in, made from the label's font: without
    // shaping and kerning for simple scripts, a text's width is the sum of its characters'
    // advances, so measuring a megabyte text is a table look-up per character, and pieces
    // drawn side by side line up as the whole text would.
    static QFont textFont(QFont font);

    // How many characters of the text the accessible name carries at most.
    static constexpr qsizetype SummaryLength = 200;

    // Shows a laid-out text (code 127 included); the text is also the "shownText" property,
    // and its start (accessibleSummary) the accessible name.
    void setLayout(std::shared_ptr<const TextLayout> layout);
    // A text as the accessible name carries it: whole when it is short, else its first
    // SummaryLength characters, an ellipsis and its length. A screen reader gets the name
    // over the session bus each time it changes, so it stays small whatever the text is.
    static QString accessibleSummary(const QString &text);
    const std::shared_ptr<const TextLayout> &layout() const { return m_layout; }
    const QString &text() const { return m_layout->text(); }

    // Where the text's left edge stands, in twips from the label's left: 0 shows its start,
    // less than 0 a later part.
    void setOffset(double twips);
    double offset() const { return m_offset; }

    // The laid-out text's width in pixels.
    double textWidthPixels() const { return m_layout->width(); }
    // Where the text's baseline stands, in pixels from the label's top: top-aligned as a
    // label, but raised so that descenders stay within it.
    double baseline() const;
    // Characters drawn by the last paint, to prove that a paint costs only what shows.
    qsizetype charactersLastDrawn() const { return m_lastDrawn; }

signals:
    // The font changed: texts must be laid out anew.
    void fontChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::shared_ptr<const TextLayout> m_layout;
    double m_offset = 0;
    qsizetype m_lastDrawn = 0;
};
