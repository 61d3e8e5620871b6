// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>
#include <optional>

// What one sample of the clipboard found, worked out where the text was read (off the
// user-interface thread, for a text of megabytes) and then taken by the view.
struct ClipboardSample
{
    bool changed = false; // the label's text changes
    bool failed = false;  // the read failed: the label empties and L stays
    QString text;         // the label's new text, when changed
    double width = 0;     // its width in twips, when changed; the view widens it to M
};

// Which part of the clipboard text bar's text a held arrow button brings into view: its
// end (imgRight; the text moves left) or its start (imgLeft; the text moves right).
enum class SlideDirection {
    None,
    TowardsEnd,
    TowardsStart,
};

// What the clipboard text bar shows and where: the label's text, its left L relative to
// the viewport, its width W and the viewport's width M (all twips), and the slide
// direction. Plain state and rules, no widgets; the window draws from it.
//
// After every sample W is at least M, so a slid text always covers the viewport.
class ClipboardView
{
public:
    // The width in twips of a text on one line.
    using Measure = std::function<double(const QString &text)>;

    static constexpr double DefaultViewportWidth = 6555; // picMask's width
    static constexpr double SlideStep = 200;
    static constexpr QChar LineBreak = QChar(0x7f); // what CR and LF each become

    explicit ClipboardView(double viewportWidth = DefaultViewportWidth);

    // One sample of the clipboard, in two halves that run on different threads.
    // prepareSample holds the steps that read the text: clipboardText is its text ("" when
    // it holds none), or nullopt when reading failed, which empties the label and leaves L
    // alone. CR and LF each become code 127, the text is compared exactly with shown (the
    // label's text as it will be when the sample is taken), and a new text is measured:
    // measure is called once when the text changes, never when it does not. It depends on
    // nothing else of the view.
    static ClipboardSample prepareSample(const QString &shown, std::optional<QString> clipboardText,
                                         const Measure &measure);
    // Takes a prepared sample: a new text starts at L = 0; W is at least M. Answers true
    // when the text changed.
    bool take(const ClipboardSample &sample);
    // The same text measured anew (in another font): W is width, at least M; L stays.
    void remeasure(double width);

    // One tick of the slide timer. Answers true when L changed.
    bool slideTick();

    // The arrow buttons (held) and the home buttons (clicked).
    void leftDown();
    void leftUp();
    void rightDown();
    void rightUp();
    void leftHomeClick();
    void rightHomeClick();

    // The text as shown on one line: code 127 where the clipboard had CR or LF.
    const QString &text() const { return m_text; }
    double left() const { return m_left; }              // L
    double width() const { return m_width; }            // W
    double viewportWidth() const { return m_viewport; } // M
    SlideDirection direction() const { return m_direction; }

    // Each carriage return and each line feed becomes code 127; nothing else changes.
    static QString oneLine(QString text);

private:
    QString m_text;
    double m_left = 0;
    double m_width;
    double m_viewport;
    SlideDirection m_direction = SlideDirection::None;
};
