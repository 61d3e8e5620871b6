#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A copy made in a Wayland program, to the clipboard text bar showing it: medians of RUNS,
# side by side in one run, on headless sway and KWin (the program reads through
# data-control, its bars in XWayland), and the X11 figure of the same run: xclip copying on
# a virtual X display (Xvfb with openbox), read by the X11 reader. A span runs from just
# before the copying program (wl-copy, xclip) is started to the probe's record of the bar
# taking the text, so it holds that program's start; and from just before a running owner of
# our own (tests/helpers/wlclipowner) puts the selection, which holds none of that. Then, on each compositor, the wake-ups
# (voluntary context switches) of the program's data-control thread over IDLE seconds with
# nothing copied: there should be none.
# Needs a benchmark build (-DQUILLET_BUILD_BENCH=ON -DQUILLET_BUILD_TESTS=ON, release),
# whose quillet writes the probe's records to QUILLET_BENCH_LOG.
# Usage: wayland_clipboard_bench.sh BUILD_FOLDER [RUNS [IDLE]]
set -uo pipefail

BUILD=$(cd "${1:?usage: wayland_clipboard_bench.sh BUILD_FOLDER [RUNS]}" && pwd) || exit 1
RUNS=${2:-20}
IDLE=${3:-20}
BIN="$BUILD/src/quillet"
OWNER="$BUILD/tests/helpers/wlclipowner"
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"
for f in "$BIN" "$OWNER"; do
    [ -x "$f" ] || {
        quillet_log "missing $f: build quillet and wlclipowner"
        exit 1
    }
done

TMP=$(mktemp -d /tmp/quillet-wlbench.XXXXXX)
# The compositors run as nobody when run by root: they reach their folders inside.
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
trap 'exit 130' INT TERM

now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

RUN=0
# launch [ENV=VALUE...]: starts quillet with a benchmark log of its own; sets PID and LOG.
launch() {
    RUN=$((RUN + 1))
    LOG="$TMP/bench-$RUN.log"
    mkdir -p "$TMP/program-$RUN" "$TMP/home-$RUN" "$TMP/cwd-$RUN"
    mkdir -m 0700 "$TMP/runtime-$RUN"
    mkdir -p "$TMP/program-$RUN/Local PADs"
    cp "$BIN" "$TMP/program-$RUN/quillet"
    : >"$LOG"
    (
        cd "$TMP/cwd-$RUN" || exit 1
        unset SESSION_MANAGER QUILLET_LAG_PROBE
        exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$TMP/runtime-$RUN" HOME="$TMP/home-$RUN" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/no-session-bus" QUILLET_BENCH_LOG="$LOG" \
            "$@" "$TMP/program-$RUN/quillet"
    ) >"$TMP/out-$RUN.log" 2>&1 &
    PID=$!
    PIDS+=("$PID")
    quillet_wait_for 30 grep -q '^frame' "$LOG" || {
        quillet_log "no first frame"
        cat "$TMP/out-$RUN.log" >&2
        exit 1
    }
}

# spans COPIER: RUNS copies of texts of distinct lengths, each by COPIER (a function that
# copies its argument); prints the median span in ms, and the median time that COPIER took
# to return (the copying program's own start and work, which the span holds).
spans() {
    local copier=$1 i text since returned shown
    for ((i = 1; i <= RUNS; i++)); do
        text="Copied in another program, number $i $(printf '%*s' "$i" '' | tr ' ' x)"
        since=$(now_us)
        SINCE=
        "$copier" "$text"
        returned=$(now_us)
        [ -z "$SINCE" ] || since=$SINCE
        # shellcheck disable=SC2016 # awk's own fields
        quillet_wait_for 30 awk -v s="$since" -v c="${#text}" \
            '$1 == "shown" && $2 > s && $4 == c { f = 1 } END { exit !f }' "$LOG" || {
            quillet_log "the bar did not show copy $i"
            exit 1
        }
        shown=$(awk -v s="$since" -v c="${#text}" \
            '$1 == "shown" && $2 > s && $4 == c { print $2; exit }' "$LOG")
        echo "$(((shown - since) / 10)) $(((returned - since) / 10))" # hundredths of a ms
    done >"$TMP/spans"
    printf '%s %s' "$(awk '{ print $1 }' "$TMP/spans" | median | awk '{ printf "%.2f", $1 / 100 }')" \
        "$(awk '{ print $2 }' "$TMP/spans" | median | awk '{ printf "%.2f", $1 / 100 }')"
}

wl_copier() { printf '%s' "$1" | wl-copy; }
# owner_copier TEXT: wlclipowner serves TEXT; SINCE becomes the time just before it put the
# selection, so that the span holds neither its start nor its connection.
owner_copier() {
    local said="$TMP/owner-$RANDOM.out"
    "$OWNER" serve "$1" >"$said" 2>&1 &
    PIDS+=($!)
    quillet_wait_for 10 grep -q '^setting ' "$said" || exit 1
    SINCE=$(awk '$1 == "setting" { print $2 }' "$said")
}
# thread_wakeups PID NAME: voluntary context switches of PID's thread called NAME.
thread_wakeups() {
    local task
    for task in /proc/"$1"/task/*; do
        [ "$(cat "$task/comm" 2>/dev/null)" = "$2" ] || continue
        awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status"
        return 0
    done
    echo "no thread $2" >&2
    return 1
}

x11_copier() {
    printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    PIDS+=($!)
}

declare -A FIGURE OWNED WAKEUPS
for kind in sway kwin; do
    quillet_start_compositor "$kind" "$TMP/$kind" || exit 1
    launch WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" \
        QT_LOGGING_RULES="quillet.clipboard.info=true"
    grep -q "clipboard: Wayland data-control" "$TMP/out-$RUN.log" || {
        quillet_log "$kind: the program did not choose data-control"
        exit 1
    }
    FIGURE[$kind]=$(spans wl_copier)
    OWNED[$kind]=$(spans owner_copier)
    before=$(thread_wakeups "$PID" "wl clipboard") || exit 1
    sleep "$IDLE"
    after=$(thread_wakeups "$PID" "wl clipboard") || exit 1
    WAKEUPS[$kind]=$((after - before))
    quillet_stop_pid "$PID" 5
    quillet_stop_compositor
    unset WAYLAND_DISPLAY DISPLAY XAUTHORITY
done
quillet_start_display "$TMP/display" 1280x1024x24 || exit 1
launch
FIGURE[x11]=$(spans x11_copier)

printf '%s\n' "Copy in another program to the bar showing it, median of $RUNS (ms), and the" \
    "median time until the copying program returned (held in the first; xclip goes on in the" \
    "background at once):"
printf '  %-44s %s\n' "sway, wl-copy, data-control" "${FIGURE[sway]/ / (copier: })" \
    "KWin, wl-copy, data-control" "${FIGURE[kwin]/ / (copier: })" \
    "Xvfb, xclip, X11 reader" "${FIGURE[x11]/ / (copier: })"
printf '%s\n' "From just before a running owner (wlclipowner) puts the selection, median of $RUNS (ms):"
printf '  %-44s %s\n' "sway, data-control" "${OWNED[sway]%% *}" "KWin, data-control" "${OWNED[kwin]%% *}"
printf '%s\n' "Wake-ups of the data-control thread over $IDLE s with nothing copied:"
printf '  %-44s %s\n' "sway" "${WAKEUPS[sway]}" "KWin" "${WAKEUPS[kwin]}"
