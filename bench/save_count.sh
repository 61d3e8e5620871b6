#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How often Quillet.ini is written while the user moves the bars around: the real quillet
# binary from a temporary program folder, on a virtual X display of its own with openbox,
# driven with xdotool for SECONDS (default 30). The two bars are dragged in turn, each drag
# about ten mouse moves over half a second, with pauses between drags that follow a fixed
# cycle (some shorter than the second a change needs to settle, some longer); now and then
# a bar is tucked and untucked again at once. The program logs each save; the script counts
# the drags, the saves during the session and the save at closing.
# Usage: save_count.sh QUILLET_BINARY [SECONDS]
set -uo pipefail

BIN=${1:?usage: save_count.sh QUILLET_BINARY [SECONDS]}
DURATION=${2:-30}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"

TMP=$(mktemp -d /tmp/quillet-save-count.XXXXXX)
PID=
cleanup() {
    quillet_stop_pid "$PID" 5
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$TMP/program/Local PADs" "$TMP/home"
mkdir -m 0700 "$TMP/runtime"
cp "$BIN" "$TMP/program/quillet"
quillet_start_display "$TMP/display" || exit 1

(
    cd "$TMP/program" || exit 1
    unset WAYLAND_DISPLAY SESSION_MANAGER
    exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$TMP/runtime" HOME="$TMP/home" \
        QT_LOGGING_RULES="quillet.settings.info=true" ./quillet
) >"$TMP/quillet.log" 2>&1 &
PID=$!
quillet_wait_for 30 eval "quillet_find_padbar $PID && quillet_find_clipbar $PID" ||
    { echo "the bars did not appear" >&2; exit 1; }
pad=$(quillet_find_padbar "$PID")
clip=$(quillet_find_clipbar "$PID")

# drag WINDOW X_IN_WINDOW DX DY: a drag of about half a second in ten moves, in one
# xdotool run so that starting programs does not slow it down.
drag() {
    local g x y i steps=()
    g=$(quillet_window_geometry "$1") || return 1
    read -r x y _ _ <<<"$g"
    x=$((x + $2)) y=$((y + 8))
    for ((i = 1; i <= 10; i++)); do
        steps+=(sleep 0.05 mousemove $((x + $3 * i / 10)) $((y + $4 * i / 10)))
    done
    xdotool mousemove "$x" "$y" mousedown 1 "${steps[@]}" mouseup 1
}

pauses=(0.3 0.4 1.5 0.2 0.6 2.0 0.3 0.8 3.0 0.5)
drags=0 tucks=0 round=0
end=$((SECONDS + DURATION))
while ((SECONDS < end)); do
    sign=$(((round / 2) % 2 == 0 ? 1 : -1))
    if ((round % 2 == 0)); then
        drag "$pad" 779 $((sign * 60)) $((sign * -40))
    else
        drag "$clip" 539 $((sign * -50)) $((sign * 30))
    fi
    drags=$((drags + 1))
    if ((round % 7 == 6)); then
        # Tucked and brought back within the second: the state ends where it was.
        sleep 0.4
        g=$(quillet_window_geometry "$pad")
        read -r x y _ _ <<<"$g"
        xdotool mousemove $((x + 779)) $((y + 8)) click --repeat 2 --delay 60 1
        sleep 0.3
        xdotool mousemove 8 $((y + 8)) click --repeat 2 --delay 60 1
        tucks=$((tucks + 1))
    fi
    sleep "${pauses[round % ${#pauses[@]}]}"
    round=$((round + 1))
done
sleep 1.5 # the last change settles
settled=$(grep -c 'saved once the state settled' "$TMP/quillet.log")
kill -TERM "$PID"
quillet_wait_for 15 eval "! kill -0 $PID"
PID=
closing=$(grep -c 'saved at closing' "$TMP/quillet.log")
echo "In ${DURATION} s: ${drags} drags of the two bars, ${tucks} tucks undone at once;" \
    "${settled} saves while the bars moved, ${closing} at closing"
