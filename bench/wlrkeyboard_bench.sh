#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Ctrl+V through the Wayland virtual keyboard (WlrKeyboard), to the text in the field of a
# GTK3 form that runs as a Wayland program (tests/e2e/gtkform.py, GDK_BACKEND=wayland), on
# headless sway: the median of RUNS spans from just before sendKeystrokes() to the form's
# own time stamp of the change (bench/wlrpaste.cpp says how each run goes); then the wake-ups
# of its thread while it idles 10 s with the keyboard there.
# Usage: wlrkeyboard_bench.sh BUILD_FOLDER [RUNS]
set -uo pipefail

BUILD=$(cd "${1:?usage: wlrkeyboard_bench.sh BUILD_FOLDER [RUNS]}" && pwd) || exit 1
RUNS=${2:-20}
DRIVER="$BUILD/bench/wlrpaste"
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"
[ -x "$DRIVER" ] || {
    quillet_log "missing $DRIVER"
    exit 1
}

TMP=$(mktemp -d /tmp/quillet-wlrbench.XXXXXX)
chmod 755 "$TMP"
FORM=
cleanup() {
    [ -z "$FORM" ] || quillet_stop_pid "$FORM" 3
    quillet_stop_compositor
    rm -rf "$TMP"
}
trap cleanup EXIT
quillet_start_compositor sway "$TMP/compositor" || exit 1
SWAYSOCK=$(echo "$XDG_RUNTIME_DIR"/sway-ipc.*.sock)
export SWAYSOCK

STATE="$TMP/form.state"
env -u DISPLAY GDK_BACKEND=wayland /usr/bin/python3 "$HERE/../tests/e2e/gtkform.py" "$STATE" 3 \
    >"$TMP/form.log" 2>&1 &
FORM=$!
quillet_wait_for 30 test -s "$STATE" || {
    quillet_log "the form did not start:"
    cat "$TMP/form.log" >&2
    exit 1
}
swaymsg '[app_id="gtkform.py"] focus' >/dev/null || exit 1
ASAN_OPTIONS=detect_leaks=0 "$DRIVER" "$STATE" "$RUNS"
