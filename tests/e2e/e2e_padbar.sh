#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PAD bar from end to end: a topmost strip without a taskbar entry; picking files from
# the drop-down list; grab buttons that copy fields to the clipboard; a second copy refused;
# SIGTERM ends the program through its closing path.
# Usage: e2e_padbar.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

e2e_copy_fixtures "Alpha Tool.xml" bravo.xml Charlie.xml

e2e_start
first=$E2E_PID
bar=$(e2e_padbar "$first") || exit 1
note "PAD bar is window $bar"

# Stays above other windows and keeps out of the taskbar.
state=$(xprop -id "$bar" _NET_WM_STATE)
[[ $state == *_NET_WM_STATE_ABOVE* ]] || fail "PAD bar lacks _NET_WM_STATE_ABOVE: $state"
[[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "PAD bar lacks _NET_WM_STATE_SKIP_TASKBAR: $state"

# Without settings the bar stands centred, its top at the screen height less twice its
# height.
e2e_geometry "$bar"
[ "$GX $GY" = "$(((E2E_SCREEN_W - 800) / 2)) $((E2E_SCREEN_H - 34))" ] ||
    fail "PAD bar starts at $GX,$GY"

# Before a file is loaded the buttons copy nothing.
e2e_set_clipboard "before any file"
e2e_grab "$bar" "$GRAB_TITLE"
sleep 0.5
e2e_clipboard_is "before any file" || fail "a grab button copied before a file was loaded"

# pick_file LETTER: opens the list with a click on its button and picks the entry whose
# name starts with LETTER by typing it.
pick_file() {
    e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
    e2e_wait 5 "the drop-down list did not open" e2e_popup "$first"
    xdotool key "$1" || fail "xdotool key $1"
    sleep 0.2
    xdotool key Return || fail "xdotool key Return"
    e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $first"
}

# A file saved on Windows: Windows-1252 text, CRLF, tags in capitals, no release day.
pick_file b
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Bravo Café “Pro”' "Title of bravo.xml"
e2e_grab "$bar" "$GRAB_DATE"
e2e_expect_clipboard '12//2023' "Date of bravo.xml"
e2e_grab "$bar" "$GRAB_2000"
e2e_expect_clipboard 'Bravo line one\r\nBravo line two' "2000 of bravo.xml"

# A UTF-8 file; the field keeps its spaces, line breaks, entities and inner markup.
pick_file a
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Alpha Tool Été' "Title of Alpha Tool.xml"
e2e_grab "$bar" "$GRAB_DATE"
e2e_expect_clipboard '07/4/2024' "Date of Alpha Tool.xml"
e2e_grab "$bar" "$GRAB_2000"
e2e_expect_clipboard '  Alpha Tool &amp; friends:\nfirst line, kept as written;\n\ta <b>bold</b> word and a tab.  ' \
    "2000 of Alpha Tool.xml"

# The list sorts without regard to case: Alpha Tool, bravo, Charlie. A click on the third
# row of the open list picks Charlie.
e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
e2e_wait 5 "the drop-down list did not open" e2e_popup "$first"
list=$(e2e_popup "$first")
e2e_geometry "$list"
xdotool mousemove $((GX + GW / 2)) $((GY + GH * 5 / 6)) click 1 || fail "xdotool click in the list"
e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $first"
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Charlie' "Title of the third entry (the list is not sorted without regard to case)"

# A second copy from the same program folder says so and ends; the first keeps running and
# the settings file stays untouched.
[ -e "$E2E_INI" ] && fail "Quillet.ini exists before any closing"
e2e_start
second=$E2E_PID
message=$(e2e_second_copy_message "$second") || exit 1
e2e_ok_message "$second" "$message"
e2e_wait_exit "$second" 15
status=$E2E_STATUS
note "the second copy ended with status $status"
quillet_pid_alive "$first" || fail "the first copy ended when the second started"
quillet_find_padbar "$first" >/dev/null || fail "the first copy's bar went away"
[ -e "$E2E_INI" ] && fail "the second copy wrote Quillet.ini"

# SIGTERM runs the closing path: the settings are written and the program ends cleanly.
kill -TERM "$first"
e2e_expect_clean_exit "$first" 15 "SIGTERM"
[ -s "$E2E_INI" ] || fail "SIGTERM did not write Quillet.ini"
e2e_expect_ini "Position Left" LocalPadsForm $((15 * ((E2E_SCREEN_W - 800) / 2)))
e2e_expect_ini "Position Top" LocalPadsForm $(((E2E_SCREEN_H - 34) * 15))

note "passed"
