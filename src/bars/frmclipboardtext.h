// SPDX-License-Identifier: MIT
#pragma once

#include "bars/barwindow.h"
#include "rules/clipboardpreparer.h"
#include "rules/clipboardview.h"

class ClipboardLabel;
class Clipboard;
class ImageButton;
class QTimer;

// frmClipboardText: the strip that shows the clipboard's text on one line and slides it
// with four arrow buttons. It makes itself topmost as it is created and is not shown by
// itself.
//
// Sampling follows the clipboard's reads: each result is prepared (line breaks marked,
// compared with the shown text, laid out and measured) on the preparer's thread and then
// shown whole, so the user-interface thread never waits for the clipboard's owner nor lays
// out a text of megabytes. Where the clipboard cannot read by itself, tmrSampler asks for
// a read every 100 ms. tmrSlideText runs only while a slide is under way: an idle bar
// never wakes up.
class FrmClipboardText : public BarWindow
{
    Q_OBJECT

public:
    static constexpr double ClientWidth = 8370;
    static constexpr double ClientHeight = 225;
    static constexpr int SamplerInterval = 100; // ms
    static constexpr int SlideInterval = 50;    // ms

    explicit FrmClipboardText(Clipboard &clipboard, QWidget *parent = nullptr);
    ~FrmClipboardText() override;

    // The label's text, its left, its width, the viewport's width and the slide direction.
    const ClipboardView &view() const { return m_view; }
    // The change of the clipboard whose text the bar shows (0 before the first).
    quint64 shownChange() const { return m_shownChange; }

    // The two timers' handlers: a sample of the clipboard, one step of the slide.
    void sampleClipboard();
    void slideText();

signals:
    // A read of the given change has been taken: its text shows, or it changed nothing.
    void sampled(quint64 change);

private:
    void showPrepared(const PreparedClipboardText &prepared);
    ClipboardPreparer::MetricsFactory labelMetrics() const;
    void setMetricsFromLabel();
    void showLeft();
    void updateSlideTimer();

    Clipboard &m_clipboard;
    ClipboardView m_view;
    QWidget *m_picMask;
    ClipboardLabel *m_lblClipboard;
    ImageButton *m_imgLeftHome;
    ImageButton *m_imgLeft;
    ImageButton *m_imgRight;
    ImageButton *m_imgRightHome;
    QTimer *m_tmrSampler;
    QTimer *m_tmrSlideText;
    ClipboardPreparer *m_preparer;
    quint64 m_shownChange = 0;
};
