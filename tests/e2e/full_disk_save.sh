#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Part of e2e_settings_durability.sh, run in a private mount namespace (unshare): puts a
# program folder on a small tmpfs, fills the tmpfs to the last byte, lets quillet save its
# settings there at closing and checks that Quillet.ini stayed byte for byte; then asks for
# the autostart entry in a configuration folder on the same full tmpfs, which must fail
# plainly and leave the old entry byte for byte. The tmpfs goes away with the namespace.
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
entry="$full/config/autostart/org.example.quillet.desktop"
mkdir -p "$(dirname "$entry")" || fail "cannot make the autostart folder in $full"
printf '[Desktop Entry]\nType=Application\nName=Quillet\nExec=/old/quillet\n' >"$entry"
cp "$entry" "$full.entry" || fail "cannot keep a copy of the old autostart entry"
# Fill what is left: a large block size first, then byte by byte for the last page.
dd if=/dev/zero of="$full/filler" bs=64k status=none 2>/dev/null
dd if=/dev/zero of="$full/filler2" bs=1 status=none 2>/dev/null
[ "$(df --output=avail "$full" | tail -n 1 | tr -d ' ')" = 0 ] || fail "the tmpfs is not full"
before=$(find "$full" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')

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
after=$(find "$full" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[ "$after" = "$before" ] || fail "a save on a full disk left files behind: $after"

# The autostart entry goes through the same save: refused with a plain line, old entry kept.
status=0
(cd / && exec env XDG_CONFIG_HOME="$full/config" "$full/quillet" --autostart on) \
    >"$full.autostart.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "--autostart on a full disk ended with $status: $(cat "$full.autostart.log")"
grep -q "^quillet: cannot write $entry: " "$full.autostart.log" ||
    fail "--autostart on a full disk did not say why: $(cat "$full.autostart.log")"
cmp -s "$full.entry" "$entry" || fail "--autostart on a full disk changed the autostart entry"
after=$(find "$full" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
[ "$after" = "$before" ] || fail "--autostart on a full disk left files behind: $after"
