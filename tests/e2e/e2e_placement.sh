#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Dragging, tucking and docking of both bars under a real window manager, and their places
# kept across a restart in Quillet.ini.
# Usage: e2e_placement.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

PAD_W=800 PAD_H=17 CT_W=560 CT_H=17

# expect_at WINDOW X Y WHAT: the window's left top corner stands at X, Y (waits up to 3 s
# for the move to arrive).
expect_at() {
    if ! quillet_wait_for 3 eval "[ \"\$(quillet_window_geometry $1 | cut -d' ' -f1-2)\" = '$2 $3' ]"; then
        e2e_geometry "$1"
        fail "$4: at $GX,$GY, expected $2,$3"
    fi
}

# The program's own timing of double-clicks must not join two separate actions.
pause() { sleep 0.5; }

# expect_ini_near SECTION KEY TWIPS: the stored position is TWIPS, give or take half a pixel
# (a bar may stand at a half pixel in twips).
expect_ini_near() {
    local v
    v=$(e2e_ini_get "$1" "$2") || fail "Quillet.ini has no [$1] $2"
    awk -v v="$v" -v w="$3" 'BEGIN { d = v - w; if (d < 0) d = -d; exit !(v ~ /^-?[0-9.]+$/ && d <= 7.5) }' ||
        fail "Quillet.ini [$1] $2 is '$v', expected about $3"
}

# --- First run, no settings: default places, drags, tucks.
e2e_start
pid=$E2E_PID
pad=$(e2e_padbar "$pid") || exit 1
ct=$(e2e_clipbar "$pid") || exit 1

pad_x=$(((E2E_SCREEN_W - PAD_W) / 2))
pad_y=$((E2E_SCREEN_H - 2 * PAD_H))
expect_at "$pad" "$pad_x" "$pad_y" "PAD bar default place"
e2e_geometry "$ct"
[ "$GX" = $(((E2E_SCREEN_W - CT_W) / 2)) ] || fail "clipboard text bar starts at left $GX"
((GY >= 8 && GY <= 9)) || fail "clipboard text bar starts at top $GY, expected half its height"
ct_x=$GX ct_y=$GY

# Drag both bars by their surfaces.
e2e_drag $((pad_x + E2E_PADBAR_SURFACE_X)) $((pad_y + 8)) -100 -300
pad_x=$((pad_x - 100)) pad_y=$((pad_y - 300))
expect_at "$pad" "$pad_x" "$pad_y" "PAD bar after a drag"
pause
e2e_drag $((ct_x + E2E_CLIPBAR_SURFACE_X)) $((ct_y + 8)) 50 200
ct_x=$((ct_x + 50)) ct_y=$((ct_y + 200))
expect_at "$ct" "$ct_x" "$ct_y" "clipboard text bar after a drag"
pause

# Tuck the PAD bar: only a square of its height stays in view at the screen's left edge.
e2e_double_click "$pad" "$E2E_PADBAR_SURFACE_X" 8
expect_at "$pad" $((PAD_H - PAD_W)) "$pad_y" "tucked PAD bar"
pause
# A tucked bar does not drag.
e2e_drag 8 $((pad_y + 8)) 200 -50
expect_at "$pad" $((PAD_H - PAD_W)) "$pad_y" "tucked PAD bar after a drag on its square"
pause
# A double-click on its square brings it back.
xdotool mousemove 8 $((pad_y + 8)) click --repeat 2 --delay 60 1
expect_at "$pad" "$pad_x" "$pad_y" "untucked PAD bar"
pause

# Tuck the clipboard text bar and leave it tucked at closing.
e2e_double_click "$ct" "$E2E_CLIPBAR_SURFACE_X" 8
expect_at "$ct" $((CT_H - CT_W)) "$ct_y" "tucked clipboard text bar"
pause

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"

# The six rows; a tucked bar is stored at its home left.
e2e_expect_ini "Position Left" LocalPadsForm $((pad_x * 15))
e2e_expect_ini "Position Left" ClipboardTextForm $((ct_x * 15))
e2e_expect_ini "Position Top" LocalPadsForm $((pad_y * 15))
expect_ini_near "Position Top" ClipboardTextForm $((ct_y * 15))
e2e_expect_ini "Form Status" ClipboardTextFormVisible True
e2e_expect_ini "Docking Status" DockForms False
# Written from nothing, the sections stand in this order.
sections=$(grep '^\[' "$E2E_INI" | tr -d '\r' | tr '\n' ' ')
[ "$sections" = "[Position Left] [Position Top] [Form Status] [Docking Status] " ] ||
    fail "Quillet.ini sections: $sections"

# --- Second run: both bars where they were, the tucked one untucked at home.
e2e_start
pid=$E2E_PID
pad=$(e2e_padbar "$pid") || exit 1
ct=$(e2e_clipbar "$pid") || exit 1
expect_at "$pad" "$pad_x" "$pad_y" "PAD bar after a restart"
expect_at "$ct" "$ct_x" "$ct_y" "clipboard text bar after a restart"
kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"

# --- Third run, docked by the settings: the clipboard text bar follows the PAD bar,
# centred above it, whatever place is stored for it.
sed -i 's/^DockForms=False/DockForms=True/' "$E2E_INI"
e2e_start
pid=$E2E_PID
pad=$(e2e_padbar "$pid") || exit 1
ct=$(e2e_clipbar "$pid") || exit 1
dock_dx=$(((PAD_W - CT_W) / 2))
expect_at "$pad" "$pad_x" "$pad_y" "docked PAD bar"
expect_at "$ct" $((pad_x + dock_dx)) $((pad_y - CT_H)) "docked clipboard text bar"

# While docked the clipboard text bar neither drags nor tucks by itself.
e2e_double_click "$ct" "$E2E_CLIPBAR_SURFACE_X" 8
pause
expect_at "$ct" $((pad_x + dock_dx)) $((pad_y - CT_H)) "docked clipboard text bar after a double-click"
e2e_drag $((pad_x + dock_dx + E2E_CLIPBAR_SURFACE_X)) $((pad_y - CT_H + 8)) 40 40
expect_at "$ct" $((pad_x + dock_dx)) $((pad_y - CT_H)) "docked clipboard text bar after a drag"
pause

# Tucking the PAD bar takes the clipboard text bar along, wholly off screen.
e2e_double_click "$pad" "$E2E_PADBAR_SURFACE_X" 8
expect_at "$pad" $((PAD_H - PAD_W)) "$pad_y" "tucked docked PAD bar"
expect_at "$ct" $((PAD_H - PAD_W + dock_dx)) $((pad_y - CT_H)) "clipboard text bar taken along"
e2e_geometry "$ct"
[ $((GX + GW)) -le 0 ] || fail "the clipboard text bar taken along still shows (right edge $((GX + GW)))"
pause
xdotool mousemove 8 $((pad_y + 8)) click --repeat 2 --delay 60 1
expect_at "$pad" "$pad_x" "$pad_y" "untucked docked PAD bar"
expect_at "$ct" $((pad_x + dock_dx)) $((pad_y - CT_H)) "clipboard text bar brought back"
pause

# A drag of the docked PAD bar to the top of the screen: the clipboard text bar follows and
# goes below it once there is no room above.
e2e_drag $((pad_x + E2E_PADBAR_SURFACE_X)) $((pad_y + 8)) 60 $((10 - pad_y))
pad_x=$((pad_x + 60)) pad_y=10
expect_at "$pad" "$pad_x" "$pad_y" "docked PAD bar dragged to the top"
expect_at "$ct" $((pad_x + dock_dx)) $((pad_y + PAD_H)) "docked clipboard text bar below the PAD bar"
pause

kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 15 "SIGTERM"
e2e_expect_ini "Position Left" LocalPadsForm $((pad_x * 15))
e2e_expect_ini "Position Top" LocalPadsForm $((pad_y * 15))
e2e_expect_ini "Position Left" ClipboardTextForm $(((pad_x + dock_dx) * 15))
e2e_expect_ini "Position Top" ClipboardTextForm $(((pad_y + PAD_H) * 15))
e2e_expect_ini "Form Status" ClipboardTextFormVisible True
e2e_expect_ini "Docking Status" DockForms True

note "passed"
