// SPDX-License-Identifier: MIT
#pragma once

#include "bars/barwindow.h"
#include "rules/clipboardview.h"

class ClipboardLabel;
class Clipboard;
class ImageButton;
class QTimer;

// frmClipboardText: the strip that shows the clipboard's text on one line and slides it
// with four arrow buttons. It makes itself topmost as it is created and is not shown by
// itself. Its timers run from creation to the end, also while it is hidden.
//
// The clipboard is read only when it has changed since the last good read, or on every
// tick when the desktop cannot tell of changes: on X11 each read is a round trip to the
// owning program, which for a large text costs tens of milliseconds and for an owner that
// does not answer, seconds.
class FrmClipboardText : public BarWindow
{
    Q_OBJECT

public:
    static constexpr double ClientWidth = 8370;
    static constexpr double ClientHeight = 225;
    static constexpr int SamplerInterval = 100; // ms
    static constexpr int SlideInterval = 50;    // ms

    explicit FrmClipboardText(Clipboard &clipboard, QWidget *parent = nullptr);

    // The label's text, its left, its width, the viewport's width and the slide direction.
    const ClipboardView &view() const { return m_view; }

    // The two timers' handlers: one sample of the clipboard, one step of the slide.
    void sampleClipboard();
    void slideText();

private:
    void clipboardChanged();
    void showLeft();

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
    // The clipboard changed since the last good read (and nothing has been read yet).
    bool m_clipboardDirty = true;
};
