// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TextMetrics;

// A text laid out on one line for drawing: cut into pieces of a hundred and more characters
// (at a blank, a tab or a line break where there is one) whose left edges are kept, so that
// drawing finds the first visible piece by binary search and draws only what shows. The
// text can be megabytes long, far wider than any widget may be, and its tables stay a small
// part of it whatever its characters. Code 127, where the clipboard had a line break, is
// drawn as a visible mark, and so are the other control characters (NUL as U+2400 and its
// neighbours as their control pictures): one mark per character, in order. Tabs reach to
// the next stop counted from the text's start.
//
// A layout does not change once made, so it can be made on one thread and drawn on
// another.
class TextLayout
{
public:
    static constexpr char16_t LineBreakMark = 0x23ce; // RETURN SYMBOL
    // Qt's default distance between tab stops, in pixels from the text's start.
    static constexpr double TabStop = 80;

    // The empty text.
    TextLayout();

    const QString &text() const { return m_text; }
    // The width of the whole text in pixels.
    double width() const { return m_pieceX.back(); }

    // A part of a piece between tabs, as drawn: its characters with their marks, and where
    // it starts in pixels from the text's left edge.
    struct Run
    {
        double x = 0;
        QString text;
    };
    // The width of a run's text, in the font the layout was made in.
    using RunWidth = std::function<double(const QString &shown)>;

    qsizetype pieceCount() const { return qsizetype(m_pieceStart.size()) - 1; }
    qsizetype pieceStart(qsizetype k) const { return m_pieceStart[size_t(k)]; }
    qsizetype pieceEnd(qsizetype k) const { return m_pieceStart[size_t(k) + 1]; }
    // Where piece k starts, in pixels from the text's left edge.
    double pieceX(qsizetype k) const { return m_pieceX[size_t(k)]; }
    // The piece's characters as drawn: code 127 shows as LineBreakMark, other control
    // characters as their marks; tabs stay.
    QString shownPiece(qsizetype k) const;
    // The piece as drawn, in runs between its tabs. width is asked only when the piece
    // holds a tab, for each run but the last.
    std::vector<Run> pieceRuns(qsizetype k, const RunWidth &width) const;
    // The mark drawn for a character: itself unless it is a control character.
    static char16_t shownChar(char16_t c);
    // Where a tab that starts x pixels from the text's left edge ends.
    static double afterTab(double x);
    // The last piece that starts at or before x pixels (0 when x is before the text, the
    // last piece when x is at or past its end).
    qsizetype pieceAt(double x) const;

private:
    friend class TextLayouter;

    QString m_text;
    // Piece k covers characters m_pieceStart[k] up to m_pieceStart[k + 1] and starts
    // m_pieceX[k] pixels from the text's left edge; the last entries are the text's end.
    std::vector<qsizetype> m_pieceStart;
    std::vector<double> m_pieceX;
};

// Makes layouts in one font. It remembers the advances of the characters it has met, so
// it is kept for as long as the font stays; like its metrics, it is used by one thread.
class TextLayouter
{
public:
    // Asked now and then while a long text is laid out: true gives the work up.
    using Cancelled = std::function<bool()>;

    explicit TextLayouter(std::unique_ptr<TextMetrics> metrics);
    ~TextLayouter();

    // Lays text out; nullopt when cancelled said so.
    std::optional<TextLayout> layOut(const QString &text, const Cancelled &cancelled = {});

private:
    qsizetype pieceEnd(const QString &text, qsizetype start) const;
    double pieceWidth(const QString &text, qsizetype start, qsizetype end);

    std::unique_ptr<TextMetrics> m_metrics;
    // Advances in pixels of characters that need no shaping, filled as they are met:
    // NotMeasured until then, NeedsShaping for those that must be laid out with their
    // neighbours.
    std::vector<float> m_advance;
};
