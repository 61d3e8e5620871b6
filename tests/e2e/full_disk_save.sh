#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Part of e2e_settings_durability.sh, run in a private mount namespace (unshare): puts a
# program folder on a small tmpfs, fills the tmpfs to the last byte, lets quillet save its
# settings there at closing and checks that Quillet.ini stayed byte for byte. The tmpfs goes
# away with the namespace.
# Usage: full_disk_save.sh LIB_SH QUILLET_BINARY OLD_INI FOLDER
# The environment carries DISPLAY, XDG_RUNTIME_DIR and HOME for the program.
set -uo pipefail
# shellcheck source=../../scripts/lib.sh
. "$1"
binary=$2 old=$3 full=$4

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
pid=
trap 'quillet_stop_pid "$pid" 5' EXIT

mkdir -p "$full"
size=$(($(stat -c %s "$binary") / 1024 + 2048))
mount -t tmpfs -o "size=${size}k" tmpfs "$full" || fail "cannot mount a tmpfs on $full"
cp "$binary" "$full/quillet" || fail "cannot copy the program to $full"
mkdir "$full/Local PADs" || fail "cannot make the PAD folder in $full"
cp "$old" "$full/Quillet.ini" || fail "cannot copy Quillet.ini to $full"
# Fill what is left: a large block size first, then byte by byte for the last page.
dd if=/dev/zero of="$full/filler" bs=64k status=none 2>/dev/null
dd if=/dev/zero of="$full/filler2" bs=1 status=none 2>/dev/null
[ "$(df --output=avail "$full" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"
before=$(find "$full" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')

(cd / && exec env QT_QPA_PLATFORM=xcb "$full/quillet") >"$full.log" 2>&1 &
pid=$!
quillet_wait_for 30 eval "quillet_find_padbar $pid || ! kill -0 $pid"
quillet_find_padbar "$pid" >/dev/null || fail "the PAD bar did not appear: $(tail -n 5 "$full.log")"
kill -TERM "$pid"
quillet_wait_for 20 eval "! kill -0 $pid" || fail "quillet still runs 20 s after SIGTERM"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "quillet ended with status $status on a full disk"
cmp -s "$old" "$full/Quillet.ini" || fail "a save on a full disk changed Quillet.ini"
after=$(find "$full" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$after" = "$before" ] || fail "a save on a full disk left files behind: $after"
