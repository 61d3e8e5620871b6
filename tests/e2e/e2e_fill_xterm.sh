#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Paste on Click with Tab after Paste into xterm, from end to end, as the bytes the terminal
# hands the program in it: each field's text, then its Tab, in that order. xterm asks for
# the text only once Shift+Insert has reached it, so a Tab sent too early would come before
# the text. Replace Field Text is on as well: a terminal never gets its Ctrl+A (a byte 0x01).
# Usage: e2e_fill_xterm.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/fillforms.sh"

GRAB_AUTH=0 GRAB_VER=4

e2e_copy_fixtures "Fill Form.xml"
cat >"$E2E_INI" <<'INI'
[Fill]
PasteOnClick=True
TabAfterPaste=True
ReplaceText=True
[PAD File]
LastLoaded="Fill Form.xml"
INI

e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
QUILLET_LOG="$E2E_TMP/quillet-$E2E_RUNS.log"

# The terminal passes every byte on as it comes (no line editing, no echo), and cat writes
# each one to the file as it reads it. UTF-8, so that the title's non-ASCII letters arrive
# as they are.
out="$E2E_TMP/xterm.out"
: >"$out"
LC_ALL=C.UTF-8 xterm_open "exec cat >'$out'" -u8 || fail "xterm did not show or take the focus"

# out_is TEXT: the terminal handed over exactly TEXT (printf %b escapes expanded).
out_is() { cmp -s "$out" <(printf '%b' "$1"); }

expected=''
bounds=$(grep -c 'the paste was not taken' "$QUILLET_LOG")
for step in "$GRAB_VER:3.1.4" "$GRAB_TITLE:Filler Ünïcode" "$GRAB_AUTH:Müller & Söhne"; do
    button=${step%%:*} text=${step#*:}
    expected+="$text\\t"
    e2e_grab "$bar" "$button"
    if ! quillet_wait_for 10 out_is "$expected"; then
        echo "expected: $(printf '%b' "$expected" | od -c | head -5)" >&2
        echo "got:      $(od -c "$out" | head -5)" >&2
        fail "xterm did not receive '$text' and then its Tab"
    fi
    sleep 0.3 # apart, so that no two clicks make a double-click
done
# Whether each Tab went after the terminal had asked for the text, or after Quillet's bound
# on that wait: in the second case the order above held only because xterm asked in time.
note "$(($(grep -c 'the paste was not taken' "$QUILLET_LOG") - bounds)) of 3 Tabs went after the bound of the wait"
note "passed"
