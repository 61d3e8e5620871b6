#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process CPU of the running program while it only watches the clipboard: the real
# quillet binary from a temporary program folder, on a virtual X display of its own with
# openbox, the clipboard text bar shown. First a 5 MB text owned by xclip, then a small
# one; each is left on the clipboard for SECONDS (default 30) while the CPU time (user +
# system, from /proc/PID/stat) of quillet, of the X server and of the clipboard's owner is
# counted. Target for quillet: at most 0.2 % of one core.
# With FLOOR_BINARY (bench_timer_floor: an event loop with the same two timers and nothing
# else), that program runs alongside and its CPU is printed too: the floor that the timers
# alone cost on this machine.
# Usage: cpu_idle.sh QUILLET_BINARY [SECONDS [FLOOR_BINARY]]
set -uo pipefail

BIN=${1:?usage: cpu_idle.sh QUILLET_BINARY [SECONDS]}
SECONDS_EACH=${2:-30}
FLOOR_BIN=${3:-}
TARGET_PERCENT=0.2
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"

TMP=$(mktemp -d /tmp/quillet-cpu-idle.XXXXXX)
PIDS=()
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do
        quillet_stop_pid "$pid" 5
    done
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$TMP/program" "$TMP/home" "$TMP/cwd"
mkdir -m 0700 "$TMP/runtime"
cp "$BIN" "$TMP/program/quillet"

quillet_start_display "$TMP/display" || exit 1

# cpu_ticks PID: user + system time of PID in clock ticks.
cpu_ticks() {
    # The fields after the command name, which may itself hold blanks: utime is the 12th.
    sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}
TICKS_PER_SECOND=$(getconf CLK_TCK)

# run_ns PID: nanoseconds on a CPU of all of PID's threads (the scheduler's own count, far
# finer than the clock ticks of /proc/PID/stat).
run_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'
}

# owns_clipboard: some program answers for the clipboard. Only its list of targets is
# asked for: a second transfer of megabytes while the bar reads them would only slow both.
# shellcheck disable=SC2317 # run by quillet_wait_for
owns_clipboard() { timeout 5 xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1; }

# set_clipboard FILE: makes a new xclip own the clipboard with FILE's bytes; sets OWNER.
# The earlier owner ends when it loses the clipboard.
set_clipboard() {
    local before=${OWNER:-}
    xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
    OWNER=$!
    PIDS+=("$OWNER")
    if [ -n "$before" ]; then
        quillet_wait_for 10 eval "! kill -0 $before" || {
            quillet_log "xclip did not take the clipboard from the earlier owner"
            exit 1
        }
    fi
    quillet_wait_for 10 owns_clipboard || {
        quillet_log "xclip did not take the clipboard"
        exit 1
    }
}

# viewport_has_ink: the clipboard text bar's viewport shows something.
# shellcheck disable=SC2317 # run by quillet_wait_for
viewport_has_ink() {
    local colours
    colours=$(import -window "$CLIPBAR" png:- 2>/dev/null |
        convert - -crop 437x13+15+1 +repage -format '%k' info: 2>/dev/null)
    [ "${colours:-1}" -gt 1 ]
}

# measure LABEL: counts CPU over SECONDS_EACH seconds and prints a line of figures.
measure() {
    local label=$1 q0 n0 x0 o0 q1 n1 x1 o1 t0 t1 f0=0 f1=0
    [ -n "$FLOOR" ] && f0=$(run_ns "$FLOOR")
    q0=$(cpu_ticks "$QUILLET") n0=$(run_ns "$QUILLET")
    x0=$(cpu_ticks "$QUILLET_XVFB_PID") o0=$(cpu_ticks "$OWNER")
    t0=$EPOCHREALTIME
    sleep "$SECONDS_EACH"
    q1=$(cpu_ticks "$QUILLET") n1=$(run_ns "$QUILLET")
    x1=$(cpu_ticks "$QUILLET_XVFB_PID") o1=$(cpu_ticks "$OWNER")
    [ -n "$FLOOR" ] && f1=$(run_ns "$FLOOR")
    t1=$EPOCHREALTIME
    awk -v l="$label" -v hz="$TICKS_PER_SECOND" -v t0="$t0" -v t1="$t1" -v n="$((n1 - n0))" \
        -v q="$((q1 - q0))" -v x="$((x1 - x0))" -v o="$((o1 - o0))" -v target="$TARGET_PERCENT" \
        -v f="$((f1 - f0))" -v floor="${FLOOR:+1}" '
        BEGIN {
            s = t1 - t0
            qp = 100 * q / hz / s
            np = 100 * n / 1e9 / s
            printf "%-11s %5.1f s: quillet utime+stime %d ticks = %.3f %% of a core (%s); " \
                   "run time %.1f ms = %.3f %%; Xvfb %.3f %%; xclip %.3f %%\n",
                l, s, q, qp, (qp <= target ? "within " target " %" : "ABOVE " target " %"),
                n / 1e6, np, 100 * x / hz / s, 100 * o / hz / s
            if (floor)
                printf "%-11s         the two timers alone: run time %.1f ms = %.3f %%\n", "", f / 1e6,
                       100 * f / 1e9 / s
            exit (qp <= target ? 0 : 1)
        }'
}

# The texts: 5 MB of 80-character lines ending in CR LF, and one short line.
awk 'BEGIN { l = "Quillet copies single fields of PAD files: name, version, sizes & links."
             while (n < 5 * 1024 * 1024) { printf "%s %06d\r\n", l, i++; n += length(l) + 9 } }' \
    >"$TMP/big.txt"
printf 'Program_Name: Quillet' >"$TMP/small.txt"

(
    cd "$TMP/cwd" || exit 1
    unset WAYLAND_DISPLAY SESSION_MANAGER
    exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$TMP/runtime" HOME="$TMP/home" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/no-session-bus" "$TMP/program/quillet"
) >"$TMP/quillet.log" 2>&1 &
QUILLET=$!
PIDS+=("$QUILLET")
quillet_wait_for 30 quillet_find_clipbar "$QUILLET" || {
    quillet_log "the clipboard text bar did not appear"
    cat "$TMP/quillet.log" >&2
    exit 1
}
CLIPBAR=$(quillet_find_clipbar "$QUILLET")
FLOOR=
if [ -n "$FLOOR_BIN" ]; then
    "$FLOOR_BIN" >/dev/null 2>&1 &
    FLOOR=$!
    PIDS+=("$FLOOR")
fi
echo "quillet $QUILLET on display $DISPLAY, $SECONDS_EACH s per text, $TICKS_PER_SECOND ticks/s"

status=0
set_clipboard "$TMP/big.txt"
quillet_wait_for 10 viewport_has_ink || quillet_log "the bar shows nothing for the 5 MB text"
sleep 2 # the one read and layout of the new text are not part of the quiet time
measure "5 MB text" || status=1

set_clipboard "$TMP/small.txt"
sleep 2
measure "small text" || status=1
exit "$status"
