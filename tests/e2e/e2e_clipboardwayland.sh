#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clipboard text bar on a Wayland desktop, its bars in the compositor's XWayland: a copy
# made in a Wayland program (wl-copy) shows on the bar while no X11 window has the focus
# (with the X11 reader alone, it does not show there). On sway and KWin the program reads the clipboard through data-control; on GNOME's
# Mutter, which has none, through the X11 reader, and there an X11 program copies (Mutter
# on its headless backend has no keyboard, and wl-copy takes the clipboard only with one).
# What the bar shows is read from screenshots of its viewport.
# Usage: e2e_clipboardwayland.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER COMPOSITOR
E2E_COMPOSITOR=${4:?sway, kwin or mutter}
. "$(dirname "$0")/common.sh"

e2e_start QT_LOGGING_RULES="quillet.clipboard.info=true"
pid=$E2E_PID
ct=$(e2e_clipbar "$pid") || exit 1
# Rootless XWayland has no picture of its root window: the viewport is taken from the bar's
# own window (client x 14..451 px, the text row's 13 px; the border adds 1 px).
e2e_view_shot() {
    local f
    f=$(mktemp "$E2E_TMP/view-XXXXXX.png")
    import -window "$ct" -crop 437x13+15+1 +repage "$f" 2>/dev/null || fail "no picture of the bar"
    echo "$f"
}
log="$E2E_TMP/quillet-$E2E_RUNS.log"
if [ "$E2E_COMPOSITOR" = mutter ]; then
    e2e_wait 10 "the program did not choose the X11 reader" grep -q "clipboard: the X11 reader" "$log"
else
    e2e_wait 10 "the program did not choose data-control" \
        grep -q "clipboard: Wayland data-control" "$log"
fi
note "$(grep -m 1 "clipboard: " "$log")"

# No X11 window may have the focus. On sway a Wayland window (foot) takes it from the bars;
# on KWin's virtual backend foot does not start (a floating point exception), and XWayland's
# root says that no X11 window is active.
if [ "$E2E_COMPOSITOR" = sway ]; then
    foot -o "font=DejaVu Sans Mono:size=10" >"$E2E_TMP/foot.log" 2>&1 &
    E2E_PIDS+=($!)
    SWAYSOCK=$(echo "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
    export SWAYSOCK
    foot_focused() { swaymsg -t get_tree | grep -q '"app_id": "foot",' && \
        swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused"):
        return n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        f = walk(c)
        if f:
            return f
f = walk(json.load(sys.stdin))
sys.exit(0 if f and f.get("app_id") == "foot" else 1)'; }
    e2e_wait 20 "foot did not take the focus" foot_focused
    note "foot, a Wayland window, has the focus"
elif [ "$E2E_COMPOSITOR" = kwin ]; then
    x11_active_none() { [[ $(xprop -root _NET_ACTIVE_WINDOW) == *"# 0x0"* ]]; }
    e2e_wait 20 "an X11 window stays active" x11_active_none
fi

# copy TEXT: copies TEXT (printf %b escapes expanded) in a Wayland program, or in an X11
# one on Mutter.
copy() {
    if [ "$E2E_COMPOSITOR" = mutter ]; then
        e2e_set_clipboard "$1"
    else
        printf '%b' "$1" | wl-copy || fail "wl-copy failed"
    fi
}

# show TEXT: copies TEXT and waits until the viewport differs from what it showed before;
# sets VIEW to a screenshot of it.
VIEW=$(e2e_view_shot)
show() {
    local before=$VIEW
    copy "$1"
    changed() {
        VIEW=$(e2e_view_shot)
        ! e2e_same_image "$before" "$VIEW"
    }
    e2e_wait 10 "the bar did not show the copy '$1'" changed
    VIEW=$(e2e_stable_view_shot)
}

# ink FILE: prints the rightmost column of the pixels that differ clearly from the bar's
# background RGB(255, 255, 192), or -1 when there are none.
ink_right() {
    convert "$1" -depth 8 txt:- | awk '
        /^#/ { next }
        {
            split($1, xy, /[,:]/)
            rgb = $2; gsub(/[()]/, "", rgb); split(rgb, c, ",")
            d = (255 - c[1]) + (255 - c[2]) + (c[3] > 192 ? c[3] - 192 : 192 - c[3])
            if (d > 90 && xy[1] + 0 > max) max = xy[1] + 0
        }
        END { print (max == "" ? -1 : max) }'
}

show 'Hello'
hello=$(ink_right "$VIEW")
[ "$hello" -gt 0 ] || fail "the bar shows nothing for 'Hello'"
show 'HelloWorld'
joined=$(ink_right "$VIEW")
note "ink ends at x: Hello $hello, HelloWorld $joined"
[ "$joined" -gt "$hello" ] || fail "'HelloWorld' is not wider than 'Hello': the bar is stale"
# A shorter text shrinks it.
show 'Hi'
[ "$(ink_right "$VIEW")" -lt "$hello" ] || fail "'Hi' is not narrower than 'Hello'"
kill -0 "$pid" || fail "quillet ended"
note "passed"
