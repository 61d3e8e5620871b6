#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The running program, measured from outside on a virtual X display of its own (Xvfb with
# openbox), everything side by side in one run:
#  1. start-up to the PAD bar's first frame, and the RSS then, against an empty Qt window
#     of the same kind (bench_empty_window), RUNS launches of each, taking turns;
#  2. idle wake-ups per second of the whole program (context switches of all its threads,
#     /proc/PID/task/*/status) over SECONDS while xclip owns a 5 MB text, then a short one;
#  3. with the lag probe on (a 10 ms timer on the user-interface thread that records how
#     late it comes): the longest stall while an owner that never answers holds the
#     clipboard; from xclip setting a text to the bar showing it, with the user-interface
#     thread's CPU time in that span and its longest stall, for 5 MB and 100 MB of plain
#     text, for texts that are slow to lay out and for 16 MB of characters that take no
#     room or no ink (NUL, tabs, U+200B, U+0301); peak RSS with the 100 MB text, and RSS
#     after a short text replaced it;
#  4. peak RSS of a fresh program that shows a text of the reader's limit (128 MB), against
#     the bound of three times the text's bytes and 40 MB.
# Needs a benchmark build (-DQUILLET_BUILD_BENCH=ON -DQUILLET_BUILD_TESTS=ON, release),
# whose quillet writes the probe's records to QUILLET_BENCH_LOG.
# Usage: quillet_bench.sh BUILD_FOLDER [SECONDS [RUNS]]
# QUILLET_BENCH_ONLY=startup stops after the start-up figures.
set -uo pipefail

BUILD=$(cd "${1:?usage: quillet_bench.sh BUILD_FOLDER [SECONDS [RUNS]]}" && pwd) || exit 1
IDLE_SECONDS=${2:-30}
RUNS=${3:-5}
BIN="$BUILD/src/quillet"
OWNER_BIN="$BUILD/tests/helpers/clipowner"
EMPTY_BIN="$BUILD/bench/bench_empty_window"
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../scripts/lib.sh
. "$HERE/../scripts/lib.sh"
for f in "$BIN" "$OWNER_BIN" "$EMPTY_BIN"; do
    [ -x "$f" ] || {
        quillet_log "missing $f: build quillet, clipowner and bench_empty_window"
        exit 1
    }
done

TMP=$(mktemp -d /tmp/quillet-bench.XXXXXX)
PIDS=()
cleanup() {
    local i
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
        quillet_stop_pid "${PIDS[i]}" 5
    done
    quillet_stop_display
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$TMP/program" "$TMP/home" "$TMP/cwd"
mkdir -m 0700 "$TMP/runtime"
cp "$BIN" "$TMP/program/quillet"
quillet_start_display "$TMP/display" 1280x1024x24 || exit 1

now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

RUN=0
# launch PROGRAM [ENV=VALUE...]: starts PROGRAM with a benchmark log of its own; sets PID,
# LOG and LAUNCHED (microseconds since the epoch).
launch() {
    local program=$1
    shift
    RUN=$((RUN + 1))
    LOG="$TMP/bench-$RUN.log"
    : >"$LOG"
    LAUNCHED=$(now_us)
    (
        cd "$TMP/cwd" || exit 1
        unset WAYLAND_DISPLAY SESSION_MANAGER QUILLET_LAG_PROBE
        exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$TMP/runtime" HOME="$TMP/home" \
            DBUS_SESSION_BUS_ADDRESS="unix:path=$TMP/no-session-bus" QUILLET_BENCH_LOG="$LOG" \
            "$@" "$program"
    ) >"$TMP/out-$RUN.log" 2>&1 &
    PID=$!
    PIDS+=("$PID")
    quillet_wait_for 30 grep -q '^frame' "$LOG" || {
        quillet_log "no first frame from $program"
        cat "$TMP/out-$RUN.log" >&2
        exit 1
    }
}

# context_switches PID: voluntary and involuntary, of all threads.
context_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s + 0 }'
}
# run_ns PID [TID]: CPU time in ns of all threads, or of one.
run_ns() {
    if [ -n "${2:-}" ]; then
        awk '{ print $1 }' "/proc/$1/task/$2/schedstat"
    else
        cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.0f\n", s }'
    fi
}
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# set_clipboard FILE: a new xclip owns the clipboard with FILE's bytes; the earlier one
# ends when it loses the clipboard.
set_clipboard() {
    xclip -selection clipboard -i -quiet "$1" >/dev/null 2>&1 &
    PIDS+=($!)
}

# wait_shown SINCE CHARS: waits for the bar to take a text of CHARS characters ("+" for any
# non-empty one) after SINCE; sets SHOWN (its time).
wait_shown() {
    local since=$1 chars=$2
    quillet_wait_for 600 eval "awk -v s=$since -v c='$chars' '\$1 == \"shown\" && \$2 > s && (c == \"+\" ? \$4 > 0 : \$4 == c) { f = 1 } END { exit !f }' '$LOG'" || {
        quillet_log "the bar did not show the text (${chars} characters)"
        exit 1
    }
    SHOWN=$(awk -v s="$since" -v c="$chars" '$1 == "shown" && $2 > s && (c == "+" ? $4 > 0 : $4 == c) { print $2; exit }' "$LOG")
}

# max_lag FROM TO: the longest stall of the user-interface thread in ms, and the most CPU
# time it spent between two ticks of the probe (its own work, whatever the machine did).
max_lag() {
    awk -v a="$1" -v b="$2" '$1 == "lag" && $2 >= a && $2 <= b + 20000 { if ($3 > m) m = $3; if ($4 > c) c = $4 }
        END { printf "%.1f ms (its own work: %.1f ms)", m / 1000, c / 1000 }' "$LOG"
}

# --- The texts.
perl -e 'my $l = "Quillet copies single fields of PAD files: name, version, sizes & links.";
         my $i = 0; my $n = 0; while ($n < 5 * 1024 * 1024) { my $s = sprintf("%s %06d\r\n", $l, $i++); print $s; $n += length $s }' >"$TMP/5mb.txt"
perl -e 'my $l = "Quillet copies single fields of PAD files: name, version, sizes & links.";
         my $i = 0; my $n = 0; while ($n < 100 * 1024 * 1024) { my $s = sprintf("%s %08d\n", $l, $i++); print $s; $n += length $s }' >"$TMP/100mb.txt"
printf 'Program_Name: Quillet' >"$TMP/short.txt"
printf 'A second short text' >"$TMP/short2.txt"
perl -CO -e 'my $t = "e" . chr(0x301) . chr(0x302) . chr(0x303); print $t x (2 * 1024 * 1024 / 7)' >"$TMP/accents.txt"
perl -CO -e 'print +("a" . chr(0x200d)) x (1024 * 1024 / 4)' >"$TMP/zwj.txt"
head -c $((50 * 1024 * 1024)) /dev/urandom >"$TMP/random.bin"
perl -CO -e 'srand(7); print chr(0x4e00 + int(rand(20000))) for 1 .. 3 * 1024 * 1024' >"$TMP/cjk.txt"
head -c $((16 * 1024 * 1024)) /dev/zero >"$TMP/nul.txt"
head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' '\t' >"$TMP/tabs.txt"
perl -CO -e 'print chr(0x200b) x (16 * 1024 * 1024 / 3)' >"$TMP/zwsp.txt"
perl -CO -e 'print chr(0x301) x (16 * 1024 * 1024 / 2)' >"$TMP/marks.txt"
LIMIT_BYTES=$((128 * 1024 * 1024))
perl -e 'my $l = "Quillet copies single fields of PAD files: name, version, sizes & links.";
         my $i = 0; my $n = 0; my $max = '"$LIMIT_BYTES"';
         while ($n < $max) { my $s = sprintf("%s %08d\n", $l, $i++); $s = substr($s, 0, $max - $n); print $s; $n += length $s }' >"$TMP/limit.txt"
# chars FILE: UTF-16 units of a UTF-8 file without characters beyond the BMP.
chars() { perl -CSD -ne '$n += length } END { print $n + 0' "$1"; }

echo "Display $DISPLAY; $IDLE_SECONDS s per idle measurement; $RUNS launches each for start-up."

# --- 1. Start-up.
for ((i = 0; i < RUNS; i++)); do
    launch "$TMP/program/quillet"
    read -r _ t rss < <(grep '^frame' "$LOG")
    echo "$((t - LAUNCHED)) $rss" >>"$TMP/startup-quillet"
    quillet_stop_pid "$PID" 5
    launch "$EMPTY_BIN"
    read -r _ t rss < <(grep '^frame' "$LOG")
    echo "$((t - LAUNCHED)) $rss" >>"$TMP/startup-empty"
    quillet_stop_pid "$PID" 5
done
qt=$(awk '{ print $1 }' "$TMP/startup-quillet" | median)
qr=$(awk '{ print $2 }' "$TMP/startup-quillet" | median)
et=$(awk '{ print $1 }' "$TMP/startup-empty" | median)
er=$(awk '{ print $2 }' "$TMP/startup-empty" | median)
awk -v qt="$qt" -v qr="$qr" -v et="$et" -v er="$er" 'BEGIN {
    printf "start-up to first frame, median: quillet %.1f ms, empty window %.1f ms, ratio %.2f\n", qt / 1000, et / 1000, qt / et
    printf "RSS at first frame, median:      quillet %.1f MB, empty window %.1f MB, ratio %.2f\n", qr / 1024, er / 1024, qr / er }'

[ "${QUILLET_BENCH_ONLY:-}" = startup ] && exit 0

# --- 2. Idle wake-ups, the lag probe off.
launch "$TMP/program/quillet"
QUILLET=$PID
idle() {
    local label=$1 file=$2 c0 c1 n0 n1 t0 t1
    t0=$(now_us)
    set_clipboard "$file"
    wait_shown "$t0" "$(chars "$file")"
    sleep 2 # the read and the layout are not part of the quiet time
    c0=$(context_switches "$QUILLET") n0=$(run_ns "$QUILLET") t0=$(now_us)
    sleep "$IDLE_SECONDS"
    c1=$(context_switches "$QUILLET") n1=$(run_ns "$QUILLET") t1=$(now_us)
    awk -v l="$label" -v c=$((c1 - c0)) -v n=$((n1 - n0)) -v t=$((t1 - t0)) 'BEGIN {
        printf "idle, %-11s %4.1f s: %d wake-ups = %.2f a second; CPU %.2f ms = %.4f %% of a core\n",
            l ":", t / 1e6, c, c / (t / 1e6), n / 1e6, 100 * n / 1e3 / t }'
}
idle "5 MB text" "$TMP/5mb.txt"
idle "short text" "$TMP/short.txt"
threads=$(find /proc/"$QUILLET"/task -mindepth 1 -maxdepth 1 | wc -l)
echo "threads of the running program: $threads"
quillet_stop_pid "$QUILLET" 5

# --- 3. The lag probe on.
launch "$TMP/program/quillet" QUILLET_LAG_PROBE=1
QUILLET=$PID
sleep 1
t0=$(now_us)
"$OWNER_BIN" hang >/dev/null 2>&1 &
PIDS+=($!)
sleep 3
echo "an owner that never answers, 3 s: longest stall of the user-interface thread $(max_lag "$t0" "$(now_us)")"

# change LABEL FILE [CHARS]: from xclip setting FILE to the bar showing it.
change() {
    local label=$1 file=$2 chars=${3:-} t0 g0 g1
    [ -n "$chars" ] || chars=$(chars "$file")
    t0=$(now_us)
    g0=$(run_ns "$QUILLET" "$QUILLET")
    set_clipboard "$file"
    wait_shown "$t0" "$chars"
    g1=$(run_ns "$QUILLET" "$QUILLET")
    awk -v l="$label" -v t=$((SHOWN - t0)) -v g=$((g1 - g0)) -v lag="$(max_lag "$t0" "$SHOWN")" 'BEGIN {
        printf "%-26s shown after %7.1f ms; user-interface thread: %6.1f ms CPU (%.1f %%), longest stall %s\n",
            l, t / 1000, g / 1e6, 100 * g / 1e3 / t, lag }'
}
change "5 MB plain text" "$TMP/5mb.txt"
change "short text" "$TMP/short.txt"
change "100 MB plain text" "$TMP/100mb.txt"
echo "peak RSS with the 100 MB text: $(($(status_kb "$QUILLET" VmHWM) / 1024)) MB, bound $((3 * 100 + 40)) MB (RSS now $(($(status_kb "$QUILLET" VmRSS) / 1024)) MB)"
change "short text after 100 MB" "$TMP/short2.txt"
sleep 1
echo "RSS after a short text replaced it: $(($(status_kb "$QUILLET" VmRSS) / 1024)) MB"
change "2 MB combining accents" "$TMP/accents.txt"
change "1 MB zero-width joiners" "$TMP/zwj.txt"
change "50 MB random bytes" "$TMP/random.bin" +
change "9 MB CJK" "$TMP/cjk.txt"
change "16 MB NUL" "$TMP/nul.txt"
change "16 MB tabs" "$TMP/tabs.txt"
change "16 MB U+200B" "$TMP/zwsp.txt"
change "16 MB U+0301" "$TMP/marks.txt"
change "short text" "$TMP/short.txt"
quillet_stop_pid "$QUILLET" 5

# --- 4. Peak memory at the limit, in a fresh program.
launch "$TMP/program/quillet"
QUILLET=$PID
t0=$(now_us)
set_clipboard "$TMP/limit.txt"
wait_shown "$t0" "$LIMIT_BYTES"
echo "peak RSS with a text of the limit (128 MB): $(($(status_kb "$QUILLET" VmHWM) / 1024)) MB, bound $((3 * 128 + 40)) MB"
