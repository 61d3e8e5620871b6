// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QFontMetricsF;

// lblClipboard: the clipboard text bar's text, on one line, drawn at an offset. The text
// can be megabytes long, far wider than any widget may be, so this widget only spans the
// viewport and draws the part of the text that falls in it.
//
// The text is laid out once, when it is set: cut into pieces of a few hundred characters
// (at a blank or a line break where there is one) whose left edges are kept, so that a
// paint finds the first visible piece by binary search and draws only what shows.
// Code 127, where the clipboard had a line break, is drawn as a visible mark.
class ClipboardLabel : public QWidget
{
    Q_OBJECT

public:
    static constexpr char16_t LineBreakMark = 0x23ce; // RETURN SYMBOL

    explicit ClipboardLabel(QWidget *parent = nullptr);

    // Lays text out for drawing and answers its width on one line in twips. The text is
    // kept as it is (code 127 included); it is also the "shownText" property and the
    // accessible name.
    double setText(const QString &text);
    const QString &text() const { return m_text; }

    // Where the text's left edge stands, in twips from the label's left: 0 shows its start,
    // less than 0 a later part.
    void setOffset(double twips);
    double offset() const { return m_offset; }

    // The laid-out text's width in pixels.
    double textWidthPixels() const { return m_pieceX.empty() ? 0 : m_pieceX.back(); }
    // Where the text's baseline stands, in pixels from the label's top: top-aligned as a
    // label, but raised so that descenders stay within it.
    double baseline() const;
    // Characters drawn by the last paint, to prove that a paint costs only what shows.
    qsizetype charactersLastDrawn() const { return m_lastDrawn; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layOut();
    qsizetype pieceEnd(qsizetype start) const;
    double pieceWidth(const QFontMetricsF &fm, qsizetype start, qsizetype end);
    QString shownPiece(qsizetype start, qsizetype end) const;

    QString m_text;
    double m_offset = 0;
    // Piece k covers characters m_pieceStart[k] up to m_pieceStart[k + 1] and starts
    // m_pieceX[k] pixels from the text's left edge; the last entries are the text's end.
    std::vector<qsizetype> m_pieceStart;
    std::vector<double> m_pieceX;
    // Advances in pixels of characters that need no shaping, filled as they are met:
    // NotMeasured until then, NeedsShaping for those that must be laid out with their
    // neighbours.
    std::vector<float> m_advance;
    qsizetype m_lastDrawn = 0;
};
