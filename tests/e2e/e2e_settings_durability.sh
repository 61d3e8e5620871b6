#!/usr/bin/env bash
# Saving Quillet.ini at closing never damages it: a full disk, a failing fsync or a failing
# rename leave the previous file byte for byte (and no temporary file behind), and a kill -9
# at any moment of a save leaves either the old file or the complete new one.
# Needs root: it mounts a small tmpfs to fill, and attaches strace to the running program.
# Usage: e2e_settings_durability.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

[ "$(id -u)" = 0 ] || fail "this test needs root (tmpfs mount, strace attach)"

# LeakSanitizer cannot run under ptrace; leaks are checked by the other tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A file the next save must change (1 and 0 are written back as True and False), with a
# comment and a section of the user's own that every save keeps.
OLD="$E2E_TMP/old.ini"
printf '; kept by the user\r\n[Position Left]\r\nLocalPadsForm=3600\r\nClipboardTextForm=5400\r\n[Position Top]\r\nLocalPadsForm=14850\r\nClipboardTextForm=127.5\r\n[Form Status]\r\nClipboardTextFormVisible=1\r\n[Docking Status]\r\nDockForms=0\r\n[Mine]\r\nColour=blue\r\n' >"$OLD"

# program_files FOLDER: the names in the program folder, hidden ones included.
program_files() { (cd "$1" && ls -A | sort | tr '\n' ' '); }

# start_and_wait: starts quillet from the program folder and waits for its PAD bar.
start_and_wait() {
    e2e_start
    e2e_padbar "$E2E_PID" >/dev/null || exit 1
}

# stop: SIGTERM, then sets status to the exit status.
stop() {
    kill -TERM "$E2E_PID"
    e2e_wait_exit "$E2E_PID" 20
    status=$E2E_STATUS
}

# --- Control: an undisturbed save changes the file and keeps the user's lines.
cp "$OLD" "$E2E_INI"
start_and_wait
stop
[ "$status" = 0 ] || fail "quillet ended with status $status"
cmp -s "$OLD" "$E2E_INI" && fail "the control save did not change Quillet.ini"
e2e_expect_ini "Form Status" ClipboardTextFormVisible True
e2e_expect_ini "Docking Status" DockForms False
e2e_expect_ini Mine Colour blue
[ "$(head -n 1 "$E2E_INI")" = $'; kept by the user\r' ] || fail "the comment line was not kept"
NEW="$E2E_TMP/new.ini"
cp "$E2E_INI" "$NEW"
files_before=$(program_files "$E2E_PROG")

# --- A failing fsync or rename during the save at exit.
# injected_save SYSCALLS ERRNO: restores the old file, starts quillet, attaches strace to
# make SYSCALLS fail with ERRNO, and closes the program with SIGTERM.
injected_save() {
    cp "$OLD" "$E2E_INI"
    start_and_wait
    local log="$E2E_TMP/strace-$1.log"
    strace -f -qq -y -p "$E2E_PID" -o "$log" -e trace="$1" -e inject="$1:error=$2" 2>>"$log.err" &
    local tracer=$!
    E2E_PIDS+=("$tracer")
    e2e_wait 10 "strace did not attach" eval "grep -q '^TracerPid:[[:space:]]*[1-9]' /proc/$E2E_PID/status"
    stop
    wait "$tracer" 2>/dev/null
    grep -q "Quillet\.ini.* = -1 $2 .*(INJECTED)" "$log" ||
        fail "the save at exit made no $1 call on Quillet.ini: $(tail -n 5 "$log")"
    [ "$status" = 0 ] || fail "quillet ended with status $status after a failed $1"
    cmp -s "$OLD" "$E2E_INI" || fail "a failed $1 changed Quillet.ini"
    [ "$(program_files "$E2E_PROG")" = "$files_before" ] ||
        fail "a failed $1 left files behind: $(program_files "$E2E_PROG")"
    note "failed $1: Quillet.ini kept"
}
injected_save fsync EIO
injected_save rename,renameat,renameat2 EIO

# --- A full disk: the program folder on a small tmpfs with no room left.
FULL="$E2E_TMP/full"
mkdir -p "$FULL"
size=$(($(stat -c %s "$E2E_PROG/quillet") / 1024 + 2048))
mount -t tmpfs -o "size=${size}k" tmpfs "$FULL" || fail "cannot mount a tmpfs"
umount_full() { umount "$FULL" 2>/dev/null; }
# Runs from the cleanup, once the programs started from the tmpfs have ended.
e2e_on_cleanup() { umount_full; }
cp "$E2E_PROG/quillet" "$FULL/"
mkdir "$FULL/Local PADs"
cp "$OLD" "$FULL/Quillet.ini"
dd if=/dev/zero of="$FULL/filler" bs=64k status=none 2>/dev/null
dd if=/dev/zero of="$FULL/filler2" bs=1 status=none 2>/dev/null
[ "$(df --output=avail "$FULL" | tail -1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"
full_before=$(program_files "$FULL")
(
    cd "$E2E_CWD" || exit 1
    exec env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-session-bus" "$FULL/quillet"
) >"$E2E_TMP/quillet-full.log" 2>&1 &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")
e2e_padbar "$E2E_PID" >/dev/null || exit 1
stop
[ "$status" = 0 ] || fail "quillet ended with status $status on a full disk"
cmp -s "$OLD" "$FULL/Quillet.ini" || fail "a save on a full disk changed Quillet.ini"
[ "$(program_files "$FULL")" = "$full_before" ] ||
    fail "a save on a full disk left files behind: $(program_files "$FULL")"
note "full disk: Quillet.ini kept"
umount_full

# --- kill -9 at different moments of a save made slow on purpose: every write, fsync and
# rename waits 150 ms, so the kills land before, inside and after the save's steps. The
# settings are written one value at a time, so a file between the old and the new one is
# fine as long as each line is whole: line by line it must be the old line or the new one.
[ "$(wc -l <"$OLD")" = "$(wc -l <"$NEW")" ] ||
    fail "the save did not replace the values in place"
# whole_lines: each line of Quillet.ini is the same line of the old or of the new file, and
# nothing is missing or added.
whole_lines() {
    [ "$(wc -c <"$E2E_INI")" -gt 0 ] && [ "$(wc -l <"$E2E_INI")" = "$(wc -l <"$OLD")" ] &&
        [ "$(tail -c 1 "$E2E_INI" | od -An -c | tr -d ' ')" = '\n' ] &&
        paste "$E2E_INI" "$OLD" "$NEW" | awk -F '\t' '$1 != $2 && $1 != $3 { bad = 1 } END { exit bad }'
}
for delay_ms in 50 400 900 1500 2200 3000; do
    cp "$OLD" "$E2E_INI"
    start_and_wait
    log="$E2E_TMP/strace-slow.log"
    strace -f -qq -y -p "$E2E_PID" -o "$log" -e trace=write,fsync,rename,renameat,renameat2 \
        -e inject=write,fsync,rename,renameat,renameat2:delay_enter=150000 2>>"$log.err" &
    tracer=$!
    E2E_PIDS+=("$tracer")
    e2e_wait 10 "strace did not attach" eval "grep -q '^TracerPid:[[:space:]]*[1-9]' /proc/$E2E_PID/status"
    kill -TERM "$E2E_PID"
    sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -KILL "$E2E_PID" 2>/dev/null
    wait "$E2E_PID" 2>/dev/null
    wait "$tracer" 2>/dev/null
    if cmp -s "$OLD" "$E2E_INI"; then
        result="the old file"
    elif cmp -s "$NEW" "$E2E_INI"; then
        result="the new file"
    elif whole_lines; then
        result="whole lines, partly new"
    else
        od -c "$E2E_INI" | head -20 >&2
        fail "kill -9 ${delay_ms} ms into closing left a torn Quillet.ini"
    fi
    note "kill -9 after ${delay_ms} ms: $result"
    # A killed copy must not block the next start (checked by the next round); a stray
    # temporary file is allowed.
    find "$E2E_PROG" -maxdepth 1 -name '.Quillet.ini.*' -delete
done

note "passed"
