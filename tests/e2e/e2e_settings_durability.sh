#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Saving Quillet.ini at closing never damages it: a full disk, a failing fsync or a failing
# rename leave the previous file byte for byte (and no temporary file behind), and a kill -9
# at any moment of a save leaves either the old file or the new one, all six rows old or all
# six new. The autostart entry, written by the same save, is kept on a full disk too. A temporary file that a killed save left behind is removed by the next save.
# Failures and kills are injected with strace; the full disk is a tmpfs in a private mount
# namespace.
# Usage: e2e_settings_durability.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER
. "$(dirname "$0")/common.sh"

# LeakSanitizer cannot run under ptrace; leaks are checked by the other tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A file the next save must change (1 and 0 are written back as True and False), with a
# comment and a section of the user's own that every save keeps.
OLD="$E2E_TMP/old.ini"
printf '; kept by the user\r\n[Position Left]\r\nLocalPadsForm=3600\r\nClipboardTextForm=5400\r\n[Position Top]\r\nLocalPadsForm=14850\r\nClipboardTextForm=127.5\r\n[Form Status]\r\nClipboardTextFormVisible=1\r\n[Docking Status]\r\nDockForms=0\r\n[Mine]\r\nColour=blue\r\n' >"$OLD"

# program_files FOLDER: the names in the program folder, hidden ones included.
program_files() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' '; }

# start_and_wait [STRACE_OPTION...]: starts quillet from the program folder, under strace
# with those options when given, and waits for its PAD bar. Sets QUILLET to the program's
# process and TOP to the process this shell started (strace, or quillet itself).
start_and_wait() {
    if [ $# -gt 0 ]; then
        E2E_WRAP=(strace -f -qq -y "$@" --)
    fi
    e2e_start
    E2E_WRAP=()
    TOP=$E2E_PID QUILLET=$E2E_PID
    if [ $# -gt 0 ]; then
        e2e_wait 10 "strace started no program" e2e_child "$TOP"
        QUILLET=$(e2e_child "$TOP")
        E2E_PIDS+=("$QUILLET")
    fi
    e2e_padbar "$QUILLET" >/dev/null || fail "no PAD bar (see above)"
}

# stop: SIGTERM to the program, then sets status to its exit status (strace answers with
# the status of the program it ran).
stop() {
    kill -TERM "$QUILLET"
    e2e_wait_exit "$TOP" 20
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
# injected_save SYSCALLS ERRNO: restores the old file, starts quillet under strace, which
# makes every call of SYSCALLS fail with ERRNO, and closes the program with SIGTERM.
injected_save() {
    local log="$E2E_TMP/strace-$1.log"
    cp "$OLD" "$E2E_INI"
    start_and_wait -o "$log" -e trace="$1" -e inject="$1:error=$2"
    stop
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

# --- A full disk: the program folder on a tmpfs with no room left. Root gets a mount
# namespace of its own; anyone else a user namespace as well.
if [ "$(id -u)" = 0 ]; then
    namespace=(unshare --mount --propagation private)
else
    namespace=(unshare --map-root-user --mount --propagation private)
fi
XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" "${namespace[@]}" \
    bash "$(dirname "$0")/full_disk_save.sh" "$E2E_LIB" "$E2E_PROG/quillet" "$OLD" "$E2E_TMP/full" ||
    fail "the save on a full disk (see above)"
note "full disk: Quillet.ini and the autostart entry kept"

# --- kill -9 at each step of the save: the rows are written to a temporary file in one
# write, which is flushed, renamed over Quillet.ini, and the folder flushed. Whatever step
# the kill lands on, the file is the old one or the new one, never a mix.
[ "$(wc -l <"$OLD")" = "$(wc -l <"$NEW")" ] ||
    fail "the save did not replace the values in place"
# killed_save WHAT STRACE_INJECTION EXPECTED: restores the old file, starts quillet under
# strace, which kills it with SIGKILL at that system call of the save, closes the program
# and checks that Quillet.ini is the EXPECTED (old or new) file.
killed_save() {
    local what=$1 inject=$2 expected=$3
    cp "$OLD" "$E2E_INI"
    start_and_wait -o "$E2E_TMP/strace-kill.log" -e trace=fsync,rename,renameat,renameat2 \
        -e inject="$inject"
    kill -TERM "$QUILLET" ||
        fail "quillet was gone before it was asked to close ($what): $(tail -n 5 "$E2E_TMP/strace-kill.log")"
    e2e_wait_exit "$TOP" 20
    grep -q 'killed by SIGKILL' "$E2E_TMP/strace-kill.log" ||
        fail "quillet was not killed $what: $(tail -n 3 "$E2E_TMP/strace-kill.log")"
    if [ "$expected" = old ]; then
        cmp -s "$OLD" "$E2E_INI" || fail "kill -9 $what did not leave the old Quillet.ini"
    else
        cmp -s "$NEW" "$E2E_INI" || fail "kill -9 $what did not leave the new Quillet.ini"
    fi
    note "kill -9 $what: the $expected file"
}
killed_save "before the temporary file is flushed" fsync:signal=KILL:when=1 old
killed_save "before the rename" rename,renameat,renameat2:signal=KILL old
killed_save "before the folder is flushed" fsync:signal=KILL:when=2 new

# What the save killed before its rename left behind goes with the next save; a leftover
# is taken for a live writer's while it is a few seconds young, so age it first.
cp "$OLD" "$E2E_INI"
start_and_wait -o "$E2E_TMP/strace-kill.log" -e trace=rename,renameat,renameat2 \
    -e inject=rename,renameat,renameat2:signal=KILL
kill -TERM "$QUILLET"
e2e_wait_exit "$TOP" 20
leftovers=("$E2E_PROG"/.Quillet.ini.tmp-*)
[ -f "${leftovers[0]}" ] || fail "the killed save left no temporary file to remove"
cmp -s "${leftovers[0]}" "$NEW" || fail "the leftover does not hold the whole new file"
touch -d '-1 minute' "${leftovers[@]}"
start_and_wait
stop
[ "$status" = 0 ] || fail "quillet ended with status $status"
cmp -s "$NEW" "$E2E_INI" || fail "the save after a killed one did not write the new file"
[ "$(program_files "$E2E_PROG")" = "$files_before" ] ||
    fail "the next save left the killed save's temporary file: $(program_files "$E2E_PROG")"
note "the next save removed what a killed save left behind"

# --- kill -9 at different moments of a save made slow on purpose: every fsync and rename
# waits 150 ms, so the kills land before, inside and after the save's steps.
for delay_ms in 50 150 250 350 500 700; do
    cp "$OLD" "$E2E_INI"
    log="$E2E_TMP/strace-slow.log"
    start_and_wait -o "$log" -e trace=fsync,rename,renameat,renameat2 \
        -e inject=fsync,rename,renameat,renameat2:delay_enter=150000
    kill -TERM "$QUILLET"
    sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -KILL "$QUILLET" 2>/dev/null
    e2e_wait_exit "$TOP" 10
    if cmp -s "$OLD" "$E2E_INI"; then
        result="the old file"
    elif cmp -s "$NEW" "$E2E_INI"; then
        result="the new file"
    else
        od -c "$E2E_INI" | head -n 20 >&2
        fail "kill -9 ${delay_ms} ms into closing left a Quillet.ini that is neither the old nor the new one"
    fi
    note "kill -9 after ${delay_ms} ms: $result"
    # A killed copy must not block the next start (the next round checks it).
    find "$E2E_PROG" -maxdepth 1 -name '.Quillet.ini.tmp-*' -delete
done

note "passed"
