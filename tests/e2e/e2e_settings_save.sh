#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# When Quillet.ini is written: once the bars' state has settled after a change, so that the
# places survive an X server that goes away (the program gets no closing then); and never
# by a program asked to end before it has read the settings: SIGTERM while the start-up's
# folder report or the second-copy message is open ends that program at once and leaves
# Quillet.ini byte for byte.
# Usage: e2e_settings_save.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

# The program's saves say so in its log.
export QT_LOGGING_RULES="quillet.settings.info=true"

OLD="$E2E_TMP/old.ini"
printf '; mine\r\n[Position Left]\r\nLocalPadsForm=3000\r\nClipboardTextForm=4500\r\n[Position Top]\r\nLocalPadsForm=9000\r\nClipboardTextForm=1500\r\n[Form Status]\r\nClipboardTextFormVisible=True\r\n[Docking Status]\r\nDockForms=False\r\n' >"$OLD"

# expect_at WINDOW X Y WHAT: the window's left top corner comes to X, Y within 5 s.
expect_at() {
    if ! quillet_wait_for 5 eval "[ \"\$(quillet_window_geometry $1 | cut -d' ' -f1-2)\" = '$2 $3' ]"; then
        e2e_geometry "$1"
        fail "$4: at $GX,$GY, expected $2,$3"
    fi
}

# ini_is SECTION KEY VALUE: Quillet.ini holds that value (for quillet_wait_for).
ini_is() { [ "$(e2e_ini_get "$1" "$2" 2>/dev/null)" = "$3" ]; }

# kill_x PID: ends the X server under the running program, which then ends by itself; a
# new display takes its place for what follows.
kill_x() {
    kill -KILL "$QUILLET_XVFB_PID"
    e2e_wait_exit "$1" 15
    grep -q 'The X11 connection broke' "$E2E_TMP/quillet-$E2E_RUNS.log" ||
        fail "quillet ended without losing its X connection: $(tail -n 3 "$E2E_TMP/quillet-$E2E_RUNS.log")"
    quillet_stop_display
    quillet_start_display "$E2E_TMP/display-$E2E_RUNS" "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" ||
        fail "no new virtual display"
}

# --- A drag is saved once it has settled, without any closing; the X server then goes.
cp "$OLD" "$E2E_INI"
# Qt ends the program with exit(1) when X goes: what the sanitizer would find then is not
# a leak of the program's.
e2e_start ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
pid=$E2E_PID
pad=$(e2e_padbar "$pid") || exit 1
expect_at "$pad" 200 600 "PAD bar at its stored place"
e2e_drag $((200 + E2E_PADBAR_SURFACE_X)) $((600 + 8)) -120 -200
expect_at "$pad" 80 400 "PAD bar after a drag"
e2e_wait 10 "the drag was not saved" ini_is "Position Left" LocalPadsForm 1200
e2e_expect_ini "Position Top" LocalPadsForm 6000
grep -q 'saved once the state settled' "$E2E_TMP/quillet-$E2E_RUNS.log" ||
    fail "the drag was not saved by the settling"
# The user's own line, and the rows that did not change, are as they were.
[ "$(head -n 1 "$E2E_INI")" = $'; mine\r' ] || fail "the comment line was not kept"
e2e_expect_ini "Position Left" ClipboardTextForm 4500
sleep 1 # the user goes on with other things for a moment
kill_x "$pid"
e2e_expect_ini "Position Left" LocalPadsForm 1200
e2e_expect_ini "Position Top" LocalPadsForm 6000
note "a settled drag survives the X server"

# --- The X server goes right after a drag, before it could settle: what the bars show
# is kept all the same.
e2e_start ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
pid=$E2E_PID
pad=$(e2e_padbar "$pid") || exit 1
expect_at "$pad" 80 400 "PAD bar where the last run left it"
e2e_drag $((80 + E2E_PADBAR_SURFACE_X)) $((400 + 8)) 300 100
expect_at "$pad" 380 500 "PAD bar after a second drag"
kill_x "$pid"
e2e_expect_ini "Position Left" LocalPadsForm 5700
e2e_expect_ini "Position Top" LocalPadsForm 7500
if grep -q 'saved as the program ended without closing' "$E2E_TMP/quillet-$E2E_RUNS.log"; then
    note "a drag just made survives the X server (written as the X connection broke)"
else
    note "a drag just made survives the X server (written once it settled)"
fi

# --- SIGTERM while the folder report is open: the program ends at once and writes nothing.
cp "$OLD" "$E2E_INI"
rm -rf "$E2E_PADS"
: >"$E2E_PADS" # a plain file where the folder should be
e2e_start
pid=$E2E_PID
e2e_wait 30 "the folder report did not show" \
    eval "xdotool search --all --onlyvisible --pid $pid --name '^Folder path error\$'"
quillet_find_padbar "$pid" >/dev/null && fail "the PAD bar shows before the report is closed"
start=${EPOCHREALTIME//[.,]/}
kill -TERM "$pid"
e2e_expect_clean_exit "$pid" 10 "SIGTERM during the folder report"
ms=$(((${EPOCHREALTIME//[.,]/} - start) / 1000))
cmp -s "$OLD" "$E2E_INI" || fail "SIGTERM during the folder report changed Quillet.ini"
note "SIGTERM during the folder report: ended after $ms ms, Quillet.ini as it was"
rm -f "$E2E_PADS"

# --- SIGTERM while the second-copy message is open: that copy ends at once; the first
# runs on; nobody writes.
e2e_start
first=$E2E_PID
e2e_padbar "$first" >/dev/null || exit 1
e2e_start
second=$E2E_PID
e2e_second_copy_message "$second" >/dev/null || exit 1
start=${EPOCHREALTIME//[.,]/}
kill -TERM "$second"
e2e_expect_clean_exit "$second" 10 "SIGTERM during the second-copy message"
ms=$(((${EPOCHREALTIME//[.,]/} - start) / 1000))
cmp -s "$OLD" "$E2E_INI" || fail "SIGTERM during the second-copy message changed Quillet.ini"
quillet_pid_alive "$first" || fail "the first copy ended with the second"
note "SIGTERM during the second-copy message: ended after $ms ms, Quillet.ini as it was"
kill -TERM "$first"
e2e_expect_clean_exit "$first" 15 "SIGTERM"

note "passed"
