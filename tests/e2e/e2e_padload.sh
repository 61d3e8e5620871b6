#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Loading PAD files that fail, from end to end: a file deleted while the list is open is
# picked; a message box "PAD file error" names it and the reason, and the bar goes on naming
# and copying the file loaded before. A name that is not UTF-8 is listed and loads.
# Usage: e2e_padload.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

e2e_copy_fixtures "Alpha Tool.xml" bravo.xml Charlie.xml
# A name as a Windows archive leaves it: "café.xml" in Windows-1252, not valid UTF-8.
printf '<Program_Name>Undecodable</Program_Name>' >"$E2E_PADS/$(printf 'caf\xe9.xml')"

e2e_start
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
e2e_geometry "$bar"
# The name label, on screen: client (45, 0) twips = 3 px in, 113 x 15 px, inside a 1 px
# border.
label_x=$((GX + 1 + 3))
label_y=$((GY + 1))
label_shot() { e2e_shot "$label_x" "$label_y" 113 15 "$1"; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# open_list: opens the drop-down list (which refills it from the folder).
open_list() {
    e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
    e2e_wait 5 "the drop-down list did not open" e2e_popup "$pid"
}
# pick LETTER: picks the first entry of the open list that starts with LETTER.
pick() {
    xdotool key "$1" || fail "xdotool key $1"
    sleep 0.2
    xdotool key Return || fail "xdotool key Return"
}
list_closed() { e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $pid"; }

open_list
pick a
list_closed
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Alpha Tool Été' "Title of Alpha Tool.xml"
label_shot "$E2E_TMP/alpha-label.png"

# bravo.xml goes while the list shows it; the user picks it all the same.
open_list
rm "$E2E_PADS/bravo.xml" || fail "could not delete bravo.xml"
pick b

e2e_wait 20 "no message box \"PAD file error\"" \
    eval "xdotool search --all --onlyvisible --pid $pid --name '^PAD file error\$'"
box=$(xdotool search --all --onlyvisible --limit 1 --pid "$pid" --name '^PAD file error$')
note "message box is window $box"
# Its text: a triple click on the text selects it, and the selection becomes the X
# primary selection.
report='Could not load bravo.xml: the file was not found.'
box_says_it() { xclip -selection primary -o 2>/dev/null | grep -qxF "$report"; }
for ((try = 0; try < 5; try++)); do
    xdotool mousemove --window "$box" 120 18 click --repeat 3 --delay 80 1 ||
        fail "xdotool could not click in the message box"
    quillet_wait_for 3 box_says_it && break
done
box_says_it || fail "the message box does not say: $report (selection: $(xclip -selection primary -o 2>&1))"
xdotool windowactivate --sync "$box" >/dev/null 2>&1
xdotool key Return || fail "xdotool key Return"
e2e_wait 10 "the message box did not close" eval "! e2e_popup $pid"

# The bar still names Alpha Tool.xml and copies its fields.
e2e_wait 5 "the name label no longer shows Alpha Tool.xml" \
    eval "label_shot '$E2E_TMP/after-label.png' && same_picture '$E2E_TMP/alpha-label.png' '$E2E_TMP/after-label.png'"
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Alpha Tool Été' "Title after the failed load"

# The undecodable name is listed (sorted as "café.xml", before Charlie.xml) and loads.
open_list
pick c
list_closed
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Undecodable' "Title of caf\\xe9.xml"
label_shot "$E2E_TMP/cafe-label.png"
same_picture "$E2E_TMP/alpha-label.png" "$E2E_TMP/cafe-label.png" &&
    fail "the name label did not change for café.xml"

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"
note "passed"
