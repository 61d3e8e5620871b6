// SPDX-License-Identifier: MIT
#pragma once

#include "rules/barhost.h"

#include <QString>

#include <cstdint>

// The placement state, one record for the whole program.
struct PlacementState
{
    // The clipboard text bar is shown; the show/hide command's caption names the opposite.
    bool ClipboardTextShown = true;
    bool LocalPadsTucked = false;
    bool ClipboardTextTucked = false;
    int32_t LocalPadsHomeLeft = 0;
    int32_t ClipboardTextHomeLeft = 0;
    bool DockForms = false;
};

// A bar's drag state: the mouse position, relative to the control that took the press,
// when the drag began.
struct DragState
{
    bool Dragging = false;
    float GrabX = 0;
    float GrabY = 0;
};

// Mouse buttons as the handlers receive them; moves give the buttons held as a bit set.
namespace MouseButton {
constexpr int Left = 1;
constexpr int Right = 2;
constexpr int Middle = 4;
} // namespace MouseButton

namespace Captions {
inline const QString HideClipboardText = QStringLiteral("Hide Clipboard Text");
inline const QString ShowClipboardText = QStringLiteral("Show Clipboard Text");
inline const QString DockBars = QStringLiteral("Dock Bars");
inline const QString SeparateBars = QStringLiteral("Separate Bars");

// Each caption names what its command will do.
inline const QString &clipboardState(bool clipboardTextShown)
{
    return clipboardTextShown ? HideClipboardText : ShowClipboardText;
}
inline const QString &docked(bool dockForms)
{
    return dockForms ? SeparateBars : DockBars;
}
} // namespace Captions

// Where the docked clipboard text bar stands beside the PAD bar: centred, above it, or
// below it when there is no room above.
TwipsRect dockPlacement(const TwipsRect &pad, const TwipsRect &clip);

// Whether the dock command may be chosen, decided as the context menu opens.
bool dockCommandAvailable(bool dockForms, const TwipsRect &pad, const TwipsRect &clip,
                          double screenWidth);

// The rules that move both bars: drags, tucks, docking, and the menu commands that
// change places. Coordinates are twips relative to the control that took the event.
class BarPlacement
{
public:
    explicit BarPlacement(BarHost &host);

    PlacementState state;
    DragState padDrag;
    DragState clipDrag;

    BarHost &host() { return m_host; }
    const BarHost &host() const { return m_host; }

    // Brings the clipboard text bar and the dock command into line with DockForms.
    void ApplyDocking();

    // PAD bar. padMouseDown answers true when the context menu is to open (right
    // button); the availability of the dock command has then been set.
    bool padMouseDown(int button, double x, double y);
    void padMouseMove(int buttons, double x, double y);
    void padMouseUp();
    void padDoubleClick();

    // Clipboard text bar.
    void clipMouseDown(int button, double x, double y);
    void clipMouseMove(int buttons, double x, double y);
    void clipMouseUp();
    void clipDoubleClick();

    // Shows or hides the clipboard text bar, with the show/hide command's caption.
    void setClipboardTextShown(bool shown);

    // Menu commands.
    void toggleClipboardState();   // "Hide Clipboard Text" / "Show Clipboard Text"
    void defaultStartupPosition(); // "Default Startup Position"
    void toggleDock();             // "Dock Bars" / "Separate Bars"

    // Default places, as computed from the current sizes and the screen.
    double defaultPadLeft() const;
    double defaultPadTop() const;
    double defaultClipLeft() const;
    double defaultClipTop() const;

private:
    BarHost &m_host;
};
