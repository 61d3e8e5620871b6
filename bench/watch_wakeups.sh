#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Does watching the loaded PAD file wake the idle program up? The real quillet binary from a
# temporary program folder, on a virtual X display of its own with openbox: the wakeups
# (voluntary context switches of all its threads, from /proc) are counted for SECONDS
# (default 20) with no PAD file loaded, then again with one loaded and watched. The watch
# is inotify, which costs no wakeup while the file stays as it is: both counts should be the
# same, and next to none: nothing in the program wakes while nothing changes. Then the
# file is rewritten through a rename and the time until the bar copies the new title is
# printed.
# Usage: watch_wakeups.sh QUILLET_BINARY [SECONDS]
set -uo pipefail

BIN=${1:?usage: watch_wakeups.sh QUILLET_BINARY [SECONDS]}
SECONDS_EACH=${2:-20}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"

TMP=$(mktemp -d /tmp/quillet-watch-wakeups.XXXXXX)
QUILLET=
cleanup() {
    quillet_stop_pid "$QUILLET" 5
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

PADS="$TMP/program/Local PADs"
mkdir -p "$PADS" "$TMP/home"
mkdir -m 0700 "$TMP/runtime"
cp "$BIN" "$TMP/program/quillet"
cp "$HERE/../tests/data/e2e/Forms.xml" "$PADS/"

quillet_start_display "$TMP/display" || exit 1
(
    cd "$TMP" || exit 1
    unset WAYLAND_DISPLAY SESSION_MANAGER
    exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$TMP/runtime" HOME="$TMP/home" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/no-session-bus" "$TMP/program/quillet"
) >"$TMP/quillet.log" 2>&1 &
QUILLET=$!
quillet_wait_for 30 quillet_find_padbar "$QUILLET" || {
    quillet_log "the PAD bar did not appear"
    exit 1
}
BAR=$(quillet_find_padbar "$QUILLET")
xdotool mousemove 640 400

# wakeups: voluntary context switches of all of quillet's threads so far.
wakeups() {
    cat /proc/"$QUILLET"/task/*/status 2>/dev/null |
        awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# measure LABEL: counts wakeups over SECONDS_EACH seconds and prints them.
measure() {
    local a b
    sleep 1 # let what the last action started settle
    a=$(wakeups)
    sleep "$SECONDS_EACH"
    b=$(wakeups)
    printf '%-26s %6d wakeups in %d s (%.1f a second)\n' "$1:" $((b - a)) "$SECONDS_EACH" \
        "$(awk -v n=$((b - a)) -v s="$SECONDS_EACH" 'BEGIN { print n / s }')"
}

measure "no PAD file loaded"

# Open the list and take its entry; then the file is watched.
xdotool mousemove --window "$BAR" 127 8 click 1
sleep 0.7
xdotool key Down Return
sleep 0.5
xdotool mousemove 640 400
[ "$(find /proc/"$QUILLET"/fd -lname 'anon_inode:inotify' 2>/dev/null | wc -l)" -ge 1 ] ||
    quillet_log "no inotify descriptor: the watch polls"
measure "Forms.xml loaded, watched"

# The time from a rename over the file until a click on "Title" copies the new title. Each
# try clicks "Ver" and then "Title", each once the one before has landed.
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
grab() { xdotool mousemove --window "$BAR" $((1 + 137 + 27 * $1 + 13)) 8 click 1; }
title_is() {
    grab 4
    quillet_wait_for 5 clipboard_is '2.0' || return 1
    grab 3
    quillet_wait_for 5 eval "clipboard_is 'Form Filler' || clipboard_is '$1'" || return 1
    clipboard_is "$1"
}
sed 's|<Program_Name>Form Filler</Program_Name>|<Program_Name>Renamed In</Program_Name>|' \
    "$PADS/Forms.xml" >"$TMP/new.xml"
start=${EPOCHREALTIME/[.,]/}
mv "$TMP/new.xml" "$PADS/Forms.xml"
if quillet_wait_for 10 title_is 'Renamed In'; then
    printf '%-26s %6d ms (the clicks included)\n' "read anew after a rename:" \
        $(((${EPOCHREALTIME/[.,]/} - start) / 1000))
else
    quillet_log "the new title never came"
    exit 1
fi
