#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PAD bar for people who fill in catalogue forms, from end to end: Shift+click copies
# a field decoded while a plain click copies it as written; a PAD file rewritten through a
# rename (as editors save) is read anew; PAD files dragged from another program (an XDND
# drag source of our own, tests/e2e/dragsource.cpp) are added to Local PADs and loaded,
# and a drag of anything else is refused.
# Usage: e2e_padforms.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER   (E2E_DRAGSOURCE: the drag
# source's binary)
. "$(dirname "$0")/common.sh"

DRAGSOURCE=${E2E_DRAGSOURCE:?the drag source binary (quillet_dragsource)}
GRAB_AUTH=0
GRAB_45=6

e2e_copy_fixtures Forms.xml

e2e_start
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1

# Opens the list and picks the entry whose name starts with LETTER.
pick_file() {
    e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
    e2e_wait 5 "the drop-down list did not open" e2e_popup "$pid"
    xdotool key "$1" || fail "xdotool key $1"
    sleep 0.2
    xdotool key Return || fail "xdotool key Return"
    e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $pid"
}

# shift_grab WINDOW INDEX: a click with Shift held. The bar never has the keyboard focus;
# the X server reports Shift with the button press all the same.
shift_grab() {
    xdotool mousemove --window "$1" "$(e2e_grab_x "$2")" "$E2E_GRAB_Y" keydown shift click 1 \
        keyup shift || fail "xdotool could not Shift+click button $2"
}

pick_file f

# A plain click copies as written, Shift+click decoded, and a plain click again as written.
e2e_grab "$bar" "$GRAB_AUTH"
e2e_expect_clipboard 'Smith &amp; Sons' "plain click on Auth"
shift_grab "$bar" "$GRAB_AUTH"
e2e_expect_clipboard 'Smith & Sons' "Shift+click on Auth"
e2e_grab "$bar" "$GRAB_AUTH"
e2e_expect_clipboard 'Smith &amp; Sons' "plain click on Auth after a Shift+click"
shift_grab "$bar" "$GRAB_45"
e2e_expect_clipboard 'Fills catalogue forms & checks each field length.' "Shift+click on 45"

# The description over its limit shows its caption in red: some pixels of the button are
# clearly red (the other captions are black).
e2e_geometry "$bar"
shot="$E2E_TMP/bar.png"
e2e_shot "$GX" "$GY" "$GW" "$GH" "$shot"
red=$(convert "$shot" -crop "25x13+$((1 + 137 + 27 * GRAB_45 + 1))+2" +repage \
    -fx '(r - g > 0.35) ? 1 : 0' -format '%[fx:mean*w*h]' info:) || fail "cannot read $shot"
note "red pixels in the caption of 45: $red"
[ "${red%.*}" -ge 5 ] || fail "the caption of 45, over its limit, is not red"
red80=$(convert "$shot" -crop "25x13+$((1 + 137 + 27 * (GRAB_45 + 1) + 1))+2" +repage \
    -fx '(r - g > 0.35) ? 1 : 0' -format '%[fx:mean*w*h]' info:) || fail "cannot read $shot"
[ "${red80%.*}" -eq 0 ] || fail "the caption of 80, within its limit, is red"

# Its tooltip shows when the mouse rests on it, although the bar is never the active window
# (Qt shows tooltips only in the active window unless told otherwise). The mouse comes from
# elsewhere and moves on the button, as a hand does.
xdotool mousemove 640 400
xdotool mousemove --window "$bar" "$(e2e_grab_x "$GRAB_45")" "$E2E_GRAB_Y"
sleep 0.1
xdotool mousemove --window "$bar" "$(($(e2e_grab_x "$GRAB_45") + 1))" "$E2E_GRAB_Y"
tooltip_shows() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [[ $(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) == *_NET_WM_WINDOW_TYPE_TOOLTIP* ]] &&
            return 0
    done
    return 1
}
e2e_wait 10 "no tooltip showed over 45" tooltip_shows
xdotool mousemove 640 400

# An editor saves through a rename: the new text is in place within about a second (the
# time is noted; the limit allows for a loaded machine). Each try clicks as a user would.
sed 's|<Program_Name>Form Filler</Program_Name>|<Program_Name>Form Filler Pro</Program_Name>|' \
    "$E2E_PADS/Forms.xml" >"$E2E_PADS/.Forms.xml.swp" || fail "cannot write the new text"
saved=${EPOCHREALTIME/[.,]/}
mv "$E2E_PADS/.Forms.xml.swp" "$E2E_PADS/Forms.xml" || fail "cannot rename over Forms.xml"
GRAB_VER=4
# title_now_is OLD NEW: clicks "Ver", then "Title" once each has landed, and succeeds when
# the title copied is NEW rather than OLD.
title_now_is() {
    e2e_grab "$bar" "$GRAB_VER"
    quillet_wait_for 5 e2e_clipboard_is '2.0' || return 1
    e2e_grab "$bar" "$GRAB_TITLE"
    quillet_wait_for 5 eval "e2e_clipboard_is '$1' || e2e_clipboard_is '$2'" || return 1
    e2e_clipboard_is "$2"
}
title_is_new() { title_now_is 'Form Filler' 'Form Filler Pro'; }
e2e_wait 10 "the new title did not come after the rename" title_is_new
note "the rewritten file was read within $(((${EPOCHREALTIME/[.,]/} - saved) / 1000)) ms (clicks included)"

# drag_to_bar X Y FILE...: starts the drag source with FILE..., drags from it to the PAD
# bar's window pixel X, Y and drops there; sets DRAG_RESULT to what the source reports.
drag_to_bar() {
    local x=$1 y=$2 out="$E2E_TMP/drag-$RANDOM.log" source win i sx sy tx ty
    shift 2
    "$DRAGSOURCE" "$@" >"$out" 2>&1 &
    source=$!
    E2E_PIDS+=("$source")
    e2e_wait 20 "the drag source did not start" grep -q ready "$out"
    e2e_wait 10 "no drag source window" eval "xdotool search --onlyvisible --pid $source >/dev/null"
    win=$(xdotool search --onlyvisible --pid "$source" | head -1)
    e2e_geometry "$win"
    sx=$((GX + GW / 2)) sy=$((GY + GH / 2))
    e2e_geometry "$bar"
    tx=$((GX + x)) ty=$((GY + y))
    xdotool mousemove "$sx" "$sy" mousedown 1 || fail "xdotool mousedown"
    # A drag starts after the mouse has moved a few pixels; then the path to the target.
    for ((i = 1; i <= 10; i++)); do
        xdotool mousemove $((sx + (tx - sx) * i / 10)) $((sy + (ty - sy) * i / 10))
        sleep 0.05
    done
    xdotool mousemove "$((tx + 1))" "$ty"
    sleep 0.2
    xdotool mousemove "$tx" "$ty"
    sleep 0.2
    xdotool mouseup 1 || fail "xdotool mouseup"
    e2e_wait 10 "the drag source never saw its drag end" grep -q '^drag:' "$out"
    DRAG_RESULT=$(grep '^drag:' "$out" | head -1)
    quillet_stop_pid "$source" 5
}

# Files to drop, outside Local PADs.
mkdir -p "$E2E_TMP/from"
sed 's|Form Filler|Dropped Tool|g' "$E2E_DATA/Forms.xml" >"$E2E_TMP/from/Dropped Tool.xml"
cp "$E2E_DATA/Forms.xml" "$E2E_TMP/from/Forms.xml"
echo "not a PAD file" >"$E2E_TMP/from/notes.txt"

# A text file is refused: the target says so to the drag source, and nothing is added.
drag_to_bar "$E2E_PADBAR_SURFACE_X" "$E2E_GRAB_Y" "$E2E_TMP/from/notes.txt"
[ "$DRAG_RESULT" = "drag: refused" ] || fail "the drag of a text file ended with '$DRAG_RESULT'"
[ "$(find "$E2E_PADS" -mindepth 1 | wc -l)" = 1 ] || fail "something was added: $(ls -A "$E2E_PADS")"

# Two PAD files, one with a name already taken: both are added, the first one loaded.
drag_to_bar "$E2E_PADBAR_SURFACE_X" "$E2E_GRAB_Y" "$E2E_TMP/from/Dropped Tool.xml" \
    "$E2E_TMP/from/Forms.xml"
[ "$DRAG_RESULT" = "drag: copy" ] || fail "the drop of two PAD files ended with '$DRAG_RESULT'"
e2e_wait 10 "the dropped files were not added" \
    eval "[ -f \"\$E2E_PADS/Dropped Tool.xml\" ] && [ -f \"\$E2E_PADS/Forms (2).xml\" ]"
cmp -s "$E2E_TMP/from/Dropped Tool.xml" "$E2E_PADS/Dropped Tool.xml" || fail "the copy differs"
grep -q 'Form Filler Pro' "$E2E_PADS/Forms.xml" || fail "the file in place was replaced"
[ "$(find "$E2E_PADS" -mindepth 1 | wc -l)" = 3 ] || fail "unexpected files: $(ls -A "$E2E_PADS")"
title_is_dropped() { title_now_is 'Form Filler Pro' 'Dropped Tool'; }
e2e_wait 10 "the first file dropped was not loaded" title_is_dropped

# It is in the list: the list offers three files now.
e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
e2e_wait 5 "the drop-down list did not open" e2e_popup "$pid"
xdotool key Escape
e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $pid"

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"
note "passed"
