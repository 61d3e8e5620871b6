#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program's command line, without any display: each row gives the arguments, the
# exit code, and a pattern that the standard output and the standard error must match
# whole (bash patterns; "" for no output). --autostart works on a home folder of its own.
# Usage: command_line.sh QUILLET_BINARY
set -uo pipefail

quillet=${1:?quillet binary}
tmp=$(mktemp -d /tmp/quillet-cli.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
home="$tmp/home"
mkdir -p "$home"
entry="$home/.config/autostart/org.example.quillet.desktop"
failures=0

# row ARGUMENTS EXIT STDOUT STDERR: ARGUMENTS is split on blanks.
row() {
    local arguments=$1 code=$2 out=$3 err=$4 status
    # shellcheck disable=SC2086 # the arguments are split on purpose
    env -i PATH="$PATH" HOME="$home" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" ${ROW_ENV:-} "$quillet" $arguments \
        >"$tmp/out" 2>"$tmp/err" </dev/null
    status=$?
    local got_out got_err
    got_out=$(cat "$tmp/out")
    got_err=$(cat "$tmp/err")
    # shellcheck disable=SC2053 # the expected texts are patterns
    if [ "$status" != "$code" ] || [[ $got_out != $out ]] || [[ $got_err != $err ]]; then
        echo "FAIL: quillet $arguments ${ROW_ENV:-}: exit $status (expected $code)" >&2
        echo "  stdout: $got_out" >&2
        echo "  stderr: $got_err" >&2
        failures=$((failures + 1))
    else
        echo "ok: quillet $arguments ${ROW_ENV:-} -> $status"
    fi
}

nl=$'\n'
try="${nl}Try 'quillet --help' for more information."
row "--help" 0 "Usage: quillet \\[OPTION\\]...$nl*--autostart on|off*--version*" ""
row "-h" 0 "Usage: quillet *" ""
row "--version" 0 "Quillet 1.0.1" ""
row "-platform offscreen --version" 0 "Quillet 1.0.1" ""
row "--reverse -style=fusion --help" 0 "Usage: quillet *" ""
row "--bogus" 2 "" "quillet: unknown option '--bogus'$try"
row "--version --bogus" 0 "Quillet 1.0.1" ""
row "stray" 2 "" "quillet: unexpected argument 'stray'$try"
row "--autostart" 2 "" "quillet: option '--autostart' needs 'on' or 'off'$try"
row "--autostartx on" 2 "" "quillet: unknown option '--autostartx'$try"
row "--autostart maybe" 2 "" "quillet: option '--autostart' takes 'on' or 'off', not 'maybe'$try"
row "--action" 2 "" "quillet: option '--action' needs 'next', 'back' or 'restart'$try"
row "--action forward" 2 "" "quillet: option '--action' takes 'next', 'back' or 'restart', not 'forward'$try"
# No Quillet runs for this home folder: said at once.
ROW_ENV="XDG_RUNTIME_DIR=$tmp" row "--action next" 1 "" "quillet: Quillet is not running"
row "-display" 2 "" "quillet: option '-display' needs a value$try"
# No display: one plain line, never Qt's abort.
row "" 1 "" 'quillet: cannot open the X display "" (DISPLAY is not set)'
ROW_ENV="DISPLAY=:9999" row "" 1 "" 'quillet: cannot open the X display ":9999"'
row "-display :9998" 1 "" 'quillet: cannot open the X display ":9998"'
# X11 chosen by name is X11 all the same.
ROW_ENV="QT_QPA_PLATFORM=xcb" row "" 1 "" 'quillet: cannot open the X display "" (DISPLAY is not set)'

# The autostart entry comes and goes.
row "--autostart on" 0 "Quillet now starts with the desktop: $entry" ""
# TryExec lets a desktop skip the entry once the program is gone.
if [ -f "$entry" ] && grep -qx "Exec=$quillet" "$entry" && grep -qx "TryExec=$quillet" "$entry" &&
    grep -qx 'Type=Application' "$entry"; then
    echo "ok: the autostart entry runs $quillet"
else
    echo "FAIL: no autostart entry running $quillet: $(cat "$entry" 2>&1)" >&2
    failures=$((failures + 1))
fi
if command -v desktop-file-validate >/dev/null && ! desktop-file-validate "$entry"; then
    echo "FAIL: desktop-file-validate rejects the autostart entry" >&2
    failures=$((failures + 1))
fi
row "--autostart=off" 0 "Quillet no longer starts with the desktop." ""
if [ -e "$entry" ]; then
    echo "FAIL: --autostart off left $entry" >&2
    failures=$((failures + 1))
fi
row "--autostart off" 0 "Quillet no longer starts with the desktop." ""
# Nothing of the program's own files is made by the command line.
if [ -e "$home/.local/share/Quillet" ] || [ -e "$home/.config/Quillet" ]; then
    echo "FAIL: the command line made the program's folders" >&2
    failures=$((failures + 1))
fi

[ "$failures" = 0 ] || {
    echo "$failures failed" >&2
    exit 1
}
echo "command line: all rows passed"
