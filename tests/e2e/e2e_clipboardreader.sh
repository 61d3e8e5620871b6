#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clipboard reader against owners that misbehave (clipowner, a test helper): one that
# never answers, answers late, sends a large text in increments or stalls half way, offers
# only Latin-1 STRING or no text at all. The bars stay responsive throughout, a failed read
# empties the clipboard text bar, the next change shows again, and a late answer never
# replaces a newer text. Started with -display, the reader reads the display it names.
# What the bar shows is read from screenshots of its viewport, and the number of characters
# it shows from the program's clipboard log (QT_LOGGING_RULES).
# Usage: e2e_clipboardreader.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER (and E2E_CLIPOWNER)
. "$(dirname "$0")/common.sh"
# shellcheck source=clipboard.sh
. "$(dirname "$0")/clipboard.sh"

: "${E2E_CLIPOWNER:?the clipowner helper}"
PAD_W=800 PAD_H=17

e2e_copy_fixtures "Alpha Tool.xml"
clipboard_start

bar_shows_image() { e2e_same_image "$1" "$(e2e_view_shot)"; }

pick_file() {
    e2e_click "$pad" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
    e2e_wait 5 "the drop-down list did not open" e2e_popup "$pid"
    xdotool key "$1" || fail "xdotool key $1"
    sleep 0.2
    xdotool key Return || fail "xdotool key Return"
    e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $pid"
}
pick_file a

# --- An owner that never answers: the bars go on working, and the bar empties.
show 'Before the hang' >/dev/null
owner hang
t0=$EPOCHREALTIME
# Tuck and untuck the PAD bar, then grab a field, while the owner is asked. Qt itself would
# have frozen both bars for 5 to 15 s here; the limits stay below that.
e2e_double_click "$pad" "$E2E_PADBAR_SURFACE_X" 8
e2e_wait 4 "the PAD bar did not tuck while an owner hung" \
    eval "[ \"\$(quillet_window_geometry $pad | cut -d' ' -f1)\" = $((PAD_H - PAD_W)) ]"
t1=$EPOCHREALTIME
sleep 0.5 # two double-clicks must not join
xdotool mousemove 8 $((pad_y + 8)) click --repeat 2 --delay 60 1
e2e_wait 4 "the PAD bar did not come back" \
    eval "[ \"\$(quillet_window_geometry $pad | cut -d' ' -f1)\" = $pad_x ]"
note "tucked $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }') ms after the hung owner took the clipboard"
# After a grab this program owns the clipboard: its own reader reads it from the
# user-interface thread without either waiting for the other.
e2e_grab "$pad" "$GRAB_TITLE"
e2e_wait 5 "the grabbed title is not on the clipboard" clipboard_is 'Alpha Tool Été'
e2e_wait 10 "the bar did not show the grabbed title" shows_count 14


owner hang
e2e_wait 10 "the bar is not empty while the owner hangs" e2e_view_empty
e2e_check "the failed read is not logged" grep -aq 'change .*: failed' "$LOG"
# The next change reads again.
AFTER=$(show 'After the hang')
e2e_check "the bar shows nothing after the hang" eval '! e2e_view_empty'

# --- Late answers never replace a newer text.
# An owner that answers 0.7 s late (within the deadline), overtaken by xclip at once.
owner delay 700 'Late text that must never show'
NEWER=$(show 'Newer text')
e2e_wait 10 "the late owner did not answer" grep -q '^answered' "$OWNER_OUT"
sleep 0.5 # time for a stale answer to arrive, were it to count
bar_shows_image "$NEWER" || fail "a late answer replaced a newer text"
shows_count 10 || fail "the bar took a late answer ($(shown_count) characters)"
# An owner that answers 2.5 s late: the read is given up, and the late answer finds no one.
owner delay 2500 'Far too late'
e2e_wait 10 "the bar is not empty after the owner's deadline" e2e_view_empty
e2e_wait 10 "the slow owner did not answer" grep -q '^answered' "$OWNER_OUT"
sleep 0.5
e2e_view_empty || fail "an answer after the deadline showed"
# Slow but within the deadline at each step: it shows.
owner delay 300 'Slow but sure'
e2e_wait 10 "a slow owner's text did not show" shows_count 13

# --- Target choice: STRING only is Latin-1; no text target is no text.
REF=$(show 'Café crème')
show 'something else' >/dev/null
owner string $'Caf\xe9 cr\xe8me'
e2e_wait 10 "a STRING-only owner's text did not show" shows_count 10
e2e_same_image "$REF" "$(e2e_stable_view_shot)" || fail "a STRING-only text does not read as Latin-1"
owner notext
e2e_wait 10 "the bar is not empty for an owner without text" e2e_view_empty
shows_count 0 || fail "no text is not the empty text"

# --- A large text in increments shows whole, from its start.
big="$E2E_TMP/big.txt"
awk 'BEGIN { l = "Quillet reads large clipboard texts in increments without a pause."
             printf "INCR start. "; n = 12
             while (n < 20 * 1024 * 1024 - 200) { printf "%s %07d\r\n", l, i++; n += length(l) + 10 }
             printf "THE END" }' >"$big"
size=$(stat -c %s "$big")
START=$(show "$(head -c 3000 "$big")")
show 'short' >/dev/null
owner incr "$big" 262144
e2e_wait 120 "the 20 MB INCR text did not show whole" shows_count "$size"
grep -q '^sent' "$OWNER_OUT" || fail "the INCR owner did not finish"
e2e_same_image "$START" "$(e2e_stable_view_shot)" || fail "the INCR text does not show from its start"

# An owner that stalls half way: the read fails, the bar empties, the next change shows.
owner stall "$big" 5
e2e_wait 10 "the stalled owner did not stall" grep -q '^stalled' "$OWNER_OUT"
e2e_wait 10 "the bar is not empty after an owner stalled" e2e_view_empty
show 'After the hang' >/dev/null
e2e_same_image "$AFTER" "$(e2e_stable_view_shot)" || fail "the bar does not show the text after a stalled owner"

# --- Started with Qt's -display while DISPLAY names no display: the reader reads the
# display the bars are on, rather than failing over to polling.
quillet_stop_pid "$pid" 5
E2E_ARGS=(-display "$DISPLAY")
DISPLAY=:32767 e2e_start QT_LOGGING_RULES="quillet.clipboard=true"
E2E_ARGS=()
pid=$E2E_PID
LOG="$E2E_TMP/quillet-$E2E_RUNS.log"
ct=$(e2e_clipbar "$pid") || exit 1
e2e_viewport "$ct"
show 'Read on the display given' >/dev/null
grep -aq 'clipboard reader: change .*: 25 characters' "$LOG" ||
    fail "with -display the clipboard reader did not read the bars' display"

note "passed"
