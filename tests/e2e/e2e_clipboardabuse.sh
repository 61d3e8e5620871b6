#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The clipboard reader against owners that abuse it (clipowner, a test helper): one that
# answers TARGETS twice, one that closes the reader's X connection, one that sends an INCR
# text without end, and texts of 16 MB of NUL bytes and of tabs. The text still shows, the
# reader connects again, the endless text stops at the limit with a notice and memory
# within its bound, and the bars answer a tuck while the large texts show.
# Usage: e2e_clipboardabuse.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER (and E2E_CLIPOWNER)
. "$(dirname "$0")/common.sh"
# shellcheck source=clipboard.sh
. "$(dirname "$0")/clipboard.sh"

: "${E2E_CLIPOWNER:?the clipowner helper}"
PAD_W=800 PAD_H=17
# The reader's limit and the bound of the program's peak memory for a text of that size:
# three times its bytes and 40 MB. A sanitized build needs room for its own bookkeeping:
# twice the text's share, and 120 MB for the program itself (85 MB measured before any
# text, with its D-Bus and Wayland libraries loaded).
LIMIT=$((128 * 1024 * 1024))
BOUND_KB=$(((3 * LIMIT + 40 * 1024 * 1024) / 1024))
case "$(readelf -s --wide "$E2E_BIN" 2>/dev/null | grep -c '__[at]san_init')" in
0) ;;
*) BOUND_KB=$(((2 * 3 * LIMIT + 120 * 1024 * 1024) / 1024)) ;;
esac

clipboard_start

put_file() {
    xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
}
tucked() { [ "$(quillet_window_geometry "$pad" | cut -d' ' -f1)" = $((PAD_H - PAD_W)) ]; }
home() { [ "$(quillet_window_geometry "$pad" | cut -d' ' -f1)" = "$pad_x" ]; }
# tuck_and_back NAME: a double-click tucks the PAD bar and another brings it back; notes
# how long the tuck took to show.
tuck_and_back() {
    local t0 t1
    t0=$EPOCHREALTIME
    e2e_double_click "$pad" "$E2E_PADBAR_SURFACE_X" 8
    e2e_wait 4 "$1: the PAD bar did not tuck" tucked
    t1=$EPOCHREALTIME
    note "$1: tucked $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }') ms after the double-click"
    sleep 0.5 # two double-clicks must not join
    xdotool mousemove 8 $((pad_y + 8)) click --repeat 2 --delay 60 1
    e2e_wait 4 "$1: the PAD bar did not come back" home
}

# --- An owner that answers TARGETS twice: the second answer is not taken for the text.
show 'Before' >/dev/null
owner twotargets 'Offered twice'
e2e_wait 10 "a doubled TARGETS answer hid the text" shows_count 13

# --- An owner that closes the reader's connection: the reader connects again, and the
# next change shows.
owner killer 'Never read'
e2e_wait 10 "the owner did not close the reader's connection" grep -q '^killed' "$OWNER_OUT"
e2e_wait 10 "the reader did not connect again" grep -aq 'clipboard reader: connected again' "$LOG"
show 'After the connection broke' >/dev/null

# --- An INCR text without end: the read stops at the limit, the bar shows the notice,
# memory stays within its bound, and the next change shows.
owner endless 262144
e2e_wait 120 "the endless text was not stopped at the limit" grep -aq 'passes the limit' "$LOG"
e2e_wait 10 "the bar did not show the notice" shows_count 44
hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
note "endless INCR: peak $((hwm / 1024)) MB, bound $((BOUND_KB / 1024)) MB"
[ "$hwm" -le "$BOUND_KB" ] || fail "the endless text took $hwm kB, over $BOUND_KB kB"
show 'After the endless text' >/dev/null

# --- 16 MB of NUL bytes and of tabs: they show whole, and the bars answer a tuck.
head -c $((16 * 1024 * 1024)) /dev/zero >"$E2E_TMP/nul.txt"
put_file "$E2E_TMP/nul.txt"
e2e_wait 120 "16 MB of NUL did not show" shows_count $((16 * 1024 * 1024))
tuck_and_back "16 MB of NUL"
head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' '\t' >"$E2E_TMP/tabs.txt"
put_file "$E2E_TMP/tabs.txt"
e2e_wait 120 "16 MB of tabs did not show" shows_count $((16 * 1024 * 1024))
tuck_and_back "16 MB of tabs"
show 'The end' >/dev/null

note "passed"
