#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The PAD bar's context menu under a real window manager: the desktop commands reach the
# desktop's opener (a recording stand-in for xdg-open, first on PATH) with their exact
# target as one argument, from the current directory; "Exit Quillet" writes the settings
# and ends the program.
# Usage: e2e_commands.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

mkdir -p "$E2E_TMP/bin"
OPENER_LOG="$E2E_TMP/xdg-open.log"
cat >"$E2E_TMP/bin/xdg-open" <<EOF
#!/bin/sh
# Records how it was called, one line per item, and an end mark.
{
    printf 'cwd=%s\n' "\$PWD"
    printf 'argc=%s\n' "\$#"
    for a in "\$@"; do printf 'arg=%s\n' "\$a"; done
    printf 'end\n'
} >>"$OPENER_LOG"
EOF
chmod +x "$E2E_TMP/bin/xdg-open"

e2e_start PATH="$E2E_TMP/bin:$PATH"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1

# The menu's items, top to bottom, skipping separators: Hide Clipboard Text, Default
# Startup Position, Dock Bars, Paste on Click, Tab after Paste, Copy Decoded, Next-Field
# Keys, Record Fill Order..., Fill Orders, Open Local PADs Folder, Set Up Browsers..., Help,
# About, Visit Website, Email Author, Exit Quillet.
ITEM_OPEN_LOCAL_PADS=11
ITEM_VISIT_WEBSITE=15
ITEM_EMAIL_AUTHOR=16
ITEM_EXIT=17

# choose N: chooses the menu's Nth item.
choose() { e2e_choose "$bar" "$pid" "$1"; }

# expect_opened TARGET WHAT: the opener was called once more, with TARGET as its one
# argument, from the program's current directory.
calls=0
expect_opened() {
    calls=$((calls + 1))
    e2e_wait 10 "$2: the opener was not called" eval "[ \"\$(grep -c '^end\$' '$OPENER_LOG' 2>/dev/null)\" -ge $calls ]"
    local expected got
    expected=$(printf 'cwd=%s\nargc=1\narg=%s\nend' "$E2E_CWD" "$1")
    got=$(awk -v n="$calls" '/^cwd=/ { c++ } c == n' "$OPENER_LOG")
    if [ "$got" != "$expected" ]; then
        echo "expected:" >&2
        printf '%s\n' "$expected" >&2
        echo "got:" >&2
        printf '%s\n' "$got" >&2
        fail "$2: the opener got other arguments"
    fi
}

choose "$ITEM_OPEN_LOCAL_PADS"
expect_opened "$E2E_PROG/Local PADs" "Open Local PADs Folder"

choose "$ITEM_VISIT_WEBSITE"
expect_opened "https://quillet.example.org/" "Visit Website"

# The mail link reaches the opener exactly as built: spaces kept, nothing encoded.
choose "$ITEM_EMAIL_AUTHOR"
expect_opened "mailto:KQ<quillet@example.org>?Subject=SPAM FILTER: Do not change this subject line 417 &Body= The SPAM filter code number 417 must be included somewhere in the subject line." \
    "Email Author"

quillet_pid_alive "$pid" || fail "quillet ended after the desktop commands"
[ -e "$E2E_INI" ] && fail "Quillet.ini was written before the program closed"

choose "$ITEM_EXIT"
e2e_expect_clean_exit "$pid" 15 "Exit Quillet"
[ -s "$E2E_INI" ] || fail "Exit Quillet did not write Quillet.ini"
e2e_expect_ini "Position Left" LocalPadsForm $((15 * ((E2E_SCREEN_W - 800) / 2)))
e2e_expect_ini "Position Top" LocalPadsForm $(((E2E_SCREEN_H - 34) * 15))
e2e_expect_ini "Form Status" ClipboardTextFormVisible True
e2e_expect_ini "Docking Status" DockForms False
[ "$(grep -c '^end$' "$OPENER_LOG")" = 3 ] || fail "the opener was called more often than chosen"

note "passed"
