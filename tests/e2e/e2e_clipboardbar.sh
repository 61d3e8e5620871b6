#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clipboard text bar shows what another program put on the clipboard, on one line with
# a mark for each line break, and its arrow buttons slide a long text. What the bar shows
# is read from screenshots of its viewport.
# Usage: e2e_clipboardbar.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

e2e_start
pid=$E2E_PID
ct=$(e2e_clipbar "$pid") || exit 1
e2e_geometry "$ct"
CX=$GX CY=$GY
note "clipboard text bar is window $ct at $CX,$CY"

e2e_viewport "$ct"
# Window x of the arrow buttons' centres: imgLeftHome, imgRight, imgRightHome.
LEFT_HOME_X=$((1 + 461 + 6)) RIGHT_X=$((1 + 489 + 7)) RIGHT_HOME_X=$((1 + 504 + 6))
BUTTON_Y=$((1 + 1 + 6))

# ink FILE: prints "LEFT RIGHT COUNT" of the pixels that differ clearly from the bar's
# background RGB(255, 255, 192), or "- - 0" when there are none.
ink() {
    convert "$1" -depth 8 txt:- | awk '
        /^#/ { next }
        {
            split($1, xy, /[,:]/)
            rgb = $2; gsub(/[()]/, "", rgb); split(rgb, c, ",")
            r = c[1] + 0; g = c[2] + 0; b = c[3] + 0
            d = (255 - r) + (255 - g) + (b > 192 ? b - 192 : 192 - b)
            if (d > 90) { n++; x = xy[1] + 0; if (min == "" || x < min) min = x; if (x > max) max = x }
        }
        END { if (n) print min, max, n; else print "- - 0" }'
}

# show TEXT: puts TEXT on the clipboard (printf %b escapes expanded), waits until the
# viewport differs from what it showed before, and sets VIEW to a screenshot of it.
VIEW=$(e2e_view_shot)
show() {
    local before=$VIEW i
    e2e_set_clipboard "$1"
    for ((i = 0; i < 50; i++)); do
        VIEW=$(e2e_view_shot)
        e2e_same_image "$before" "$VIEW" || break
        sleep 0.1
    done
    e2e_same_image "$before" "$VIEW" && fail "the bar did not change for the text '$1'"
    # A second look, in case the first one caught the bar mid-paint.
    sleep 0.2
    VIEW=$(e2e_view_shot)
}

read -r _ _ n <<<"$(ink "$VIEW")"
[ "$n" = 0 ] || fail "the bar shows something before anything was copied ($n pixels)"

show 'Hello'
read -r hello_left hello_right n <<<"$(ink "$VIEW")"
[ "$n" -gt 0 ] || fail "the bar shows nothing for 'Hello'"
[ "$hello_left" -le 3 ] || fail "the text does not start at the viewport's left edge ($hello_left)"

show 'HelloWorld'
read -r _ joined_right _ <<<"$(ink "$VIEW")"
[ "$joined_right" -gt "$hello_right" ] || fail "'HelloWorld' is not wider than 'Hello'"

# Each line break shows as a mark on the same line: one for LF, two for CRLF.
show 'Hello\nWorld'
read -r _ lf_right _ <<<"$(ink "$VIEW")"
show 'Hello\r\nWorld'
read -r _ crlf_right _ <<<"$(ink "$VIEW")"
note "ink ends at x: Hello $hello_right, HelloWorld $joined_right, LF $lf_right, CRLF $crlf_right"
[ "$lf_right" -gt "$joined_right" ] || fail "a line feed shows no mark on the line"
[ "$crlf_right" -gt "$lf_right" ] || fail "CR LF does not show two marks"
e2e_geometry "$ct"
[ "$GW $GH" = "560 17" ] || fail "the bar changed its size to $GW x $GH for a multi-line text"

# A long text: the arrows slide it, the home buttons jump to its start and its end.
long="Start"
for ((i = 0; i < 60; i++)); do long+=" word$i"; done
long+=" End"
show "$long"
START=$VIEW
read -r _ right _ <<<"$(ink "$START")"
[ "$right" -ge $((VIEW_W - 8)) ] || fail "a long text does not fill the viewport (ink ends at $right)"

xdotool mousemove --window "$ct" "$RIGHT_X" "$BUTTON_Y" mousedown 1
sleep 0.6
xdotool mouseup 1
sleep 0.2
SLID=$(e2e_view_shot)
e2e_same_image "$START" "$SLID" && fail "holding the right arrow did not slide the text"
# The slide stops when the button is released.
sleep 0.3
e2e_same_image "$SLID" "$(e2e_view_shot)" || fail "the text kept sliding after the arrow was released"

e2e_click "$ct" "$LEFT_HOME_X" "$BUTTON_Y"
sleep 0.3
e2e_same_image "$START" "$(e2e_view_shot)" || fail "the left home button did not bring back the text's start"

e2e_click "$ct" "$RIGHT_HOME_X" "$BUTTON_Y"
sleep 0.3
END_VIEW=$(e2e_view_shot)
e2e_same_image "$START" "$END_VIEW" && fail "the right home button did not show the text's end"
read -r _ right _ <<<"$(ink "$END_VIEW")"
[ "$right" -ge $((VIEW_W - 8)) ] || fail "at its end the text stops short of the viewport's right edge ($right)"

# The same text copied again keeps the view where it is.
e2e_set_clipboard "$long"
sleep 0.5
e2e_same_image "$END_VIEW" "$(e2e_view_shot)" || fail "the same text copied again moved the view"

# A new text shows from its start, also when the earlier one comes back.
show 'Short'
show "$long"
e2e_same_image "$START" "$VIEW" || fail "a newly copied text does not show from its start"

note "passed"
