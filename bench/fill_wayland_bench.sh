#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Paste on Click into a Wayland program's form on headless sway, beside the same on X11, in
# one run, medians of RUNS: a click on the grab button "Title" (sent by bench/xtestdriver to
# the bars, which live in XWayland), to the text in the GTK form's first entry by the form's
# own time stamp (time.time() in both). On sway the form is a Wayland program (typed into
# through the compositor's virtual keyboard, its text handed over through data-control); on
# Xvfb with openbox an X11 one (XTEST, the X11 clipboard). A fresh form each run.
# Usage: fill_wayland_bench.sh BUILD_FOLDER [RUNS]
set -uo pipefail

BUILD=$(cd "${1:?usage: fill_wayland_bench.sh BUILD_FOLDER [RUNS]}" && pwd) || exit 1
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

TMP=$(mktemp -d /tmp/quillet-fillwlbench.XXXXXX)
chmod o+x "$TMP"
PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do quillet_stop_pid "${PIDS[i]}" 3; done
    quillet_stop_compositor
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
TITLE='Filler Ünïcode'
TITLE_X=$((1 + 137 + 27 * 3 + 13))
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

# measure KIND OUT: starts Quillet on the current display (and Wayland compositor, for
# wayland), then RUNS times a fresh GTK form and a click on Title; spans to OUT.
measure() {
    local kind=$1 out=$2 prog="$TMP/$1/program" quillet bar state run t0
    mkdir -p "$prog/Local PADs" "$TMP/$kind/home" "$TMP/$kind/runtime"
    chmod 0700 "$TMP/$kind/runtime"
    cp "$BIN" "$prog/quillet"
    cp "$HERE/../tests/data/e2e/Fill Form.xml" "$prog/Local PADs/"
    printf '[Fill]\nPasteOnClick=True\n[PAD File]\nLastLoaded="Fill Form.xml"\n' >"$prog/Quillet.ini"
    local wayland=()
    [ "$kind" = wayland ] && wayland=(WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY")
    (cd "$TMP/$kind" && exec env -u WAYLAND_DISPLAY "${wayland[@]}" QT_QPA_PLATFORM=xcb \
        HOME="$TMP/$kind/home" XDG_RUNTIME_DIR="$TMP/$kind/runtime" "$prog/quillet") \
        >"$TMP/$kind/quillet.log" 2>&1 &
    quillet=$!
    PIDS+=("$quillet")
    quillet_wait_for 30 quillet_find_padbar "$quillet" || {
        quillet_log "$kind: no PAD bar"
        return 1
    }
    bar=$(quillet_find_padbar "$quillet")
    coproc DRIVE { exec "$DRIVER"; }
    : >"$out"
    state="$TMP/$kind/form.state"
    for ((run = 0; run < RUNS; run++)); do
        rm -f "$state"
        if [ "$kind" = wayland ]; then
            NO_AT_BRIDGE=1 GDK_BACKEND=wayland /usr/bin/python3 "$FILL_GTKFORM" "$state" 2 \
                >"$state.log" 2>&1 &
        else
            NO_AT_BRIDGE=1 GDK_BACKEND=x11 /usr/bin/python3 "$FILL_GTKFORM" "$state" 2 \
                >"$state.log" 2>&1 &
        fi
        local form=$!
        if [ "$kind" = x11 ]; then
            quillet_wait_for 30 eval "xdotool search --onlyvisible --pid $form --name '^GTK form\$'" &&
                form_click_first "$(xdotool search --onlyvisible --pid "$form" --name '^GTK form$' | head -n 1)"
        fi
        quillet_wait_for 30 form_focus_is "$state" 0 || {
            quillet_log "$kind: the form did not show focused: $(cat "$state.log")"
            return 1
        }
        xdotool mousemove --window "$bar" "$TITLE_X" 8
        echo click >&"${DRIVE[1]}"
        read -r -t 10 t0 <&"${DRIVE[0]}" || return 1
        quillet_wait_for 10 form_is "$state" 0 "$TITLE" || {
            quillet_log "$kind: the click did not paste"
            return 1
        }
        ms "$t0" "$(form_time "$state")" >>"$out"
        quillet_stop_pid "$form" 3
        sleep 0.3 # apart, so that no two clicks make a double-click
    done
    eval "exec ${DRIVE[1]}>&-"
    wait "$DRIVE_PID" 2>/dev/null
    quillet_stop_pid "$quillet" 5
}

quillet_start_display "$TMP/display" 1280x1024x24 || exit 1
measure x11 "$TMP/x11.ms" || exit 1
quillet_stop_display
quillet_start_compositor sway "$TMP/sway" || exit 1
measure wayland "$TMP/wayland.ms" || exit 1

printf 'Paste on Click into a GTK form, click -> text in the field, medians of %d (ms)\n' "$RUNS"
printf '  X11 (Xvfb, XTEST, X11 clipboard):                        %s\n' "$(median <"$TMP/x11.ms")"
printf '  sway, a Wayland form (virtual keyboard, data-control):   %s\n' "$(median <"$TMP/wayland.ms")"
