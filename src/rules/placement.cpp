// SPDX-License-Identifier: MIT
#include "rules/placement.h"

#include "platform/conversions.h"

TwipsRect dockPlacement(const TwipsRect &pad, const TwipsRect &clip)
{
    TwipsRect placed = clip;
    placed.left = pad.left + (pad.width - clip.width) / 2;
    // Above the PAD bar when there is room for the whole clipboard text bar, else below.
    if (clip.height >= pad.top)
        placed.top = pad.top + pad.height;
    else
        placed.top = pad.top - clip.height;
    return placed;
}

bool dockCommandAvailable(bool dockForms, const TwipsRect &pad, const TwipsRect &clip,
                          double screenWidth)
{
    if (!dockForms)
        return true;
    const double dockedLeft = pad.left + (pad.width - clip.width) / 2;
    // Separating there would leave the clipboard text bar at or beyond its own tucked
    // place, or with at most its height in view at the right: out of the user's reach.
    if (dockedLeft <= clip.height - clip.width)
        return false;
    if (dockedLeft >= screenWidth - clip.height)
        return false;
    return true;
}

BarPlacement::BarPlacement(BarHost &host) : m_host(host) {}

void BarPlacement::ApplyDocking()
{
    m_host.setDockedCaption(Captions::docked(state.DockForms));
    if (state.DockForms) {
        const TwipsRect placed = dockPlacement(m_host.padBar(), m_host.clipboardBar());
        m_host.moveClipboardBar(placed.left, placed.top);
    }
}

namespace {

// The drag offset in single precision, as the grab point is kept.
float dragOffset(double position, float grab)
{
    return static_cast<float>(position) - grab;
}

// Flips a bar between its place and its tucked place, and answers the left it goes to.
// Tucking keeps the left it came from; a square of the bar's height stays in view at the
// screen's left edge.
double flipTuck(bool &tucked, int32_t &homeLeft, const TwipsRect &bar)
{
    tucked = !tucked;
    if (tucked) {
        homeLeft = RoundHalfEven(bar.left);
        return bar.height - bar.width;
    }
    return homeLeft;
}

void startDrag(DragState &drag, double x, double y)
{
    drag.Dragging = true;
    drag.GrabX = static_cast<float>(x);
    drag.GrabY = static_cast<float>(y);
}

} // namespace

bool BarPlacement::padMouseDown(int button, double x, double y)
{
    if (button == MouseButton::Right) {
        m_host.setDockedEnabled(true);
        if (!dockCommandAvailable(state.DockForms, m_host.padBar(), m_host.clipboardBar(),
                                  m_host.screenSize().width()))
            m_host.setDockedEnabled(false);
        return true;
    }
    startDrag(padDrag, x, y);
    return false;
}

void BarPlacement::padMouseMove(int buttons, double x, double y)
{
    Q_UNUSED(buttons);
    if (padDrag.Dragging && !state.LocalPadsTucked) {
        const TwipsRect pad = m_host.padBar();
        m_host.movePadBar(pad.left + dragOffset(x, padDrag.GrabX),
                          pad.top + dragOffset(y, padDrag.GrabY));
    }
    // Snap even without a drag, so that a docked clipboard text bar never stays behind.
    if (state.DockForms) {
        const TwipsRect placed = dockPlacement(m_host.padBar(), m_host.clipboardBar());
        m_host.moveClipboardBar(placed.left, placed.top);
    }
}

void BarPlacement::padMouseUp()
{
    padDrag.Dragging = false;
}

void BarPlacement::padDoubleClick()
{
    const TwipsRect pad = m_host.padBar();
    const double left = flipTuck(state.LocalPadsTucked, state.LocalPadsHomeLeft, pad);
    m_host.movePadBar(left, pad.top);
    ApplyDocking();
}

void BarPlacement::clipMouseDown(int button, double x, double y)
{
    Q_UNUSED(button);
    startDrag(clipDrag, x, y);
}

void BarPlacement::clipMouseMove(int buttons, double x, double y)
{
    if (buttons == MouseButton::Right || state.DockForms)
        return;
    if (clipDrag.Dragging && !state.ClipboardTextTucked) {
        const TwipsRect clip = m_host.clipboardBar();
        m_host.moveClipboardBar(clip.left + dragOffset(x, clipDrag.GrabX),
                                clip.top + dragOffset(y, clipDrag.GrabY));
    }
}

void BarPlacement::clipMouseUp()
{
    clipDrag.Dragging = false;
}

void BarPlacement::clipDoubleClick()
{
    // While docked the clipboard text bar moves only with the PAD bar.
    if (state.DockForms)
        return;
    const TwipsRect clip = m_host.clipboardBar();
    const double left = flipTuck(state.ClipboardTextTucked, state.ClipboardTextHomeLeft, clip);
    m_host.moveClipboardBar(left, clip.top);
}

void BarPlacement::setClipboardTextShown(bool shown)
{
    state.ClipboardTextShown = shown;
    m_host.setClipboardBarVisible(shown);
    m_host.setClipboardStateCaption(Captions::clipboardState(shown));
}

void BarPlacement::toggleClipboardState()
{
    setClipboardTextShown(!state.ClipboardTextShown);
}

void BarPlacement::defaultStartupPosition()
{
    m_host.movePadBar(defaultPadLeft(), defaultPadTop());
    m_host.showPadBar();
    state.LocalPadsTucked = false;

    m_host.moveClipboardBar(defaultClipLeft(), defaultClipTop());
    setClipboardTextShown(true);
    state.ClipboardTextTucked = false;

    // The home lefts are kept, and the docking is left off without placing the
    // clipboard text bar again.
    m_host.setDockedEnabled(true);
    state.DockForms = false;
    m_host.setDockedCaption(Captions::docked(state.DockForms));
}

void BarPlacement::toggleDock()
{
    state.DockForms = !state.DockForms;
    state.ClipboardTextTucked = false;
    ApplyDocking();
}

double BarPlacement::defaultPadLeft() const
{
    return (m_host.screenSize().width() - m_host.padBar().width) / 2;
}

double BarPlacement::defaultPadTop() const
{
    return m_host.screenSize().height() - m_host.padBar().height * 2;
}

double BarPlacement::defaultClipLeft() const
{
    return (m_host.screenSize().width() - m_host.clipboardBar().width) / 2;
}

double BarPlacement::defaultClipTop() const
{
    return m_host.clipboardBar().height / 2;
}
