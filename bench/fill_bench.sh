#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling a form, measured against a real GTK3 form (tests/e2e/gtkform.py) on a virtual X
# display of its own (Xvfb with openbox), medians of RUNS, side by side in one run:
#  1. a click on a grab button with Paste on Click on, to the text in the focused field;
#  2. the same text pasted by a Ctrl+V of its own (the yardstick: what the paste costs
#     without Quillet), sent as the click is and, the way users script it, by xdotool;
#  3. a press of the next-field key, to the field filled and the next field focused;
#  4. the same step asked by `quillet --action next` (what a desktop's key binding runs on
#     Wayland), from just before the command starts, and the command's own time to its exit.
# The click and the keys are sent by xtestdriver, one program for the whole run, which
# prints the time just before it sends each input; a span runs from there to the form's own
# time stamp of the change (time.time() in both: one clock). The xdotool row runs from just
# before xdotool is started, so it holds that program's start.
# Usage: fill_bench.sh BUILD_FOLDER [RUNS]
set -uo pipefail

BUILD=$(cd "${1:?usage: fill_bench.sh BUILD_FOLDER [RUNS]}" && pwd) || exit 1
RUNS=${2:-20}
BIN="$BUILD/src/quillet"
DRIVER="$BUILD/bench/xtestdriver"
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"
# shellcheck source=../tests/e2e/fillforms.sh
. "$HERE/../tests/e2e/fillforms.sh"
for f in "$BIN" "$DRIVER"; do
    [ -x "$f" ] || {
        quillet_log "missing $f"
        exit 1
    }
done

TMP=$(mktemp -d /tmp/quillet-fillbench.XXXXXX)
PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do quillet_stop_pid "${PIDS[i]}" 3; done
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
quillet_start_display "$TMP/display" 1280x1024x24 || exit 1

PROG="$TMP/program"
mkdir -p "$PROG/Local PADs" "$TMP/home" "$TMP/runtime"
chmod 0700 "$TMP/runtime"
cp "$BIN" "$PROG/quillet"
cp "$HERE/../tests/data/e2e/Fill Form.xml" "$PROG/Local PADs/"
cat >"$PROG/Quillet.ini" <<'INI'
[Fill]
PasteOnClick=True
FieldKeys=True
[PAD File]
LastLoaded="Fill Form.xml"
INI
(cd "$TMP" && exec env QT_QPA_PLATFORM=xcb HOME="$TMP/home" XDG_RUNTIME_DIR="$TMP/runtime" \
    ASAN_OPTIONS=detect_leaks=0 "$PROG/quillet") >"$TMP/quillet.log" 2>&1 &
QUILLET=$!
PIDS+=("$QUILLET")
quillet_wait_for 30 quillet_find_padbar "$QUILLET" || {
    quillet_log "no PAD bar"
    exit 1
}
BAR=$(quillet_find_padbar "$QUILLET")
TITLE='Filler Ünïcode'
AUTH='Müller & Söhne' # decoded, as a paste gives it
TITLE_X=$((1 + 137 + 27 * 3 + 13))

STATE="$TMP/form.state"
form_start gtk "$STATE" 2 || exit 1
PIDS+=("$FORM_PID")
FORM=$FORM_WIN

coproc DRIVE { exec "$DRIVER"; }
PIDS+=("$DRIVE_PID")
# drive COMMAND...: sends one command to xtestdriver; sets t0 to the time it sent it.
drive() {
    echo "$*" >&"${DRIVE[1]}"
    read -r -t 10 t0 <&"${DRIVE[0]}" || {
        quillet_log "xtestdriver did not answer"
        exit 1
    }
}
# Keysyms: Control_L, Alt_L, v, n.
CTRL=0xffe3 ALT=0xffe9 KEY_V=0x76 KEY_N=0x6e

now() { echo "${EPOCHREALTIME/,/.}"; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# clear_form: both entries empty, the first one focused.
clear_form() {
    form_click_first "$FORM"
    quillet_wait_for 10 form_focus_is "$STATE" 0 || return 1
    xdotool key ctrl+a BackSpace Tab ctrl+a BackSpace shift+Tab
    quillet_wait_for 10 eval "form_is '$STATE' 0 '' && form_is '$STATE' 1 '' && form_focus_is '$STATE' 0"
}

# wait_change BEFORE TEST...: waits for TEST to hold and for a time stamp newer than
# BEFORE; prints the milliseconds from BEFORE to it.
wait_change() {
    local before=$1
    shift
    quillet_wait_for 10 "$@" || return 1
    ms "$before" "$(form_time "$STATE")"
}

: >"$TMP/click"
: >"$TMP/ctrlv"
: >"$TMP/xdotool"
: >"$TMP/key"
: >"$TMP/action"
: >"$TMP/action-exit"
for ((run = 0; run < RUNS; run++)); do
    # 1. A click on Title.
    clear_form || exit 1
    xdotool mousemove --window "$BAR" "$TITLE_X" 8
    drive click
    wait_change "$t0" form_is "$STATE" 0 "$TITLE" >>"$TMP/click" || {
        quillet_log "the click did not paste"
        exit 1
    }
    # 2. The same text, with a Ctrl+V of its own, then with xdotool's.
    clear_form || exit 1
    drive key "$CTRL" "$KEY_V"
    wait_change "$t0" form_is "$STATE" 0 "$TITLE" >>"$TMP/ctrlv" || {
        quillet_log "Ctrl+V did not paste"
        exit 1
    }
    clear_form || exit 1
    t0=$(now)
    xdotool key ctrl+v
    wait_change "$t0" form_is "$STATE" 0 "$TITLE" >>"$TMP/xdotool" || {
        quillet_log "xdotool's Ctrl+V did not paste"
        exit 1
    }
    # 3. The next-field key, from the first step (Auth, without an order).
    clear_form || exit 1
    xdotool key ctrl+alt+r
    sleep 0.2 # the restart key is handled before the next press
    drive key "$CTRL" "$ALT" "$KEY_N"
    wait_change "$t0" eval "form_is '$STATE' 0 '$AUTH' && form_focus_is '$STATE' 1" >>"$TMP/key" || {
        quillet_log "the next-field key did not fill the field"
        exit 1
    }
    # 4. The command a desktop's key binding runs.
    clear_form || exit 1
    xdotool key ctrl+alt+r
    sleep 0.2
    t0=$(now)
    env HOME="$TMP/home" XDG_RUNTIME_DIR="$TMP/runtime" "$PROG/quillet" --action next || {
        quillet_log "quillet --action next failed"
        exit 1
    }
    ms "$t0" "$(now)" >>"$TMP/action-exit"
    wait_change "$t0" eval "form_is '$STATE' 0 '$AUTH' && form_focus_is '$STATE' 1" >>"$TMP/action" || {
        quillet_log "quillet --action next did not fill the field"
        exit 1
    }
done

printf 'Filling a GTK3 form, medians of %d (ms, from the input sent to the change in the form)\n' "$RUNS"
printf '  click on a grab button -> text in the field:            %s\n' "$(median <"$TMP/click")"
printf '  Ctrl+V (yardstick) -> text in the field:                %s\n' "$(median <"$TMP/ctrlv")"
printf '  xdotool key ctrl+v, from its start -> text in the field: %s\n' "$(median <"$TMP/xdotool")"
printf '  next-field key -> field filled, next field focused:     %s\n' "$(median <"$TMP/key")"
printf '  quillet --action next, from its start -> the same:      %s\n' "$(median <"$TMP/action")"
printf '  quillet --action next, from its start to its exit:      %s\n' "$(median <"$TMP/action-exit")"
