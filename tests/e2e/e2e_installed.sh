#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed program as an ordinary user runs it: installed into a read-only prefix and
# started as an unprivileged user with a home folder of its own. No report box, both bars,
# the folders made in the user's home, the PAD files of ~/.local/share/Quillet/Local PADs
# in the list, the user guide for Help, one copy however the environment differs, and
# SIGTERM writes ~/.config/Quillet/Quillet.ini.
# Usage: e2e_installed.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER BUILD_FOLDER
. "$(dirname "$0")/common.sh"
E2E_BUILD=${4:?build folder}

user=nobody
id "$user" >/dev/null 2>&1 || fail "no user $user"
# Qt makes /tmp/runtime-<user> when XDG_RUNTIME_DIR is not set, as it is not for the first
# start here; remove it again unless it was there before.
qt_runtime="/tmp/runtime-$user"
if [ ! -e "$qt_runtime" ]; then
    e2e_on_cleanup() { rm -rf "$qt_runtime"; }
fi
# The user must reach the installed tree and its own folders below the test's folder.
chmod 755 "$E2E_TMP"
prefix="$E2E_TMP/prefix"
cmake --install "$E2E_BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
chmod -R a-w "$prefix"
touch "$E2E_TMP/installed"

uhome="$E2E_TMP/user-home"
ubin="$E2E_TMP/user-bin"
opener_log="$uhome/opener.log"
mkdir -m 700 "$uhome" "$E2E_TMP/user-runtime"
mkdir -m 755 "$ubin"
chown "$user" "$uhome" "$E2E_TMP/user-runtime"
# A stand-in for the desktop's opener that notes its one argument.
cat >"$ubin/xdg-open" <<EOF2
#!/bin/sh
printf '%s\n' "\$1" >>"$opener_log"
EOF2
chmod 755 "$ubin/xdg-open"

as_user() { runuser -u "$user" -- "$@"; }
as_user test -x "$prefix/bin/quillet" || fail "$user cannot run the installed program"
as_user test -w "$prefix/bin" && fail "the prefix is writable by $user"
as_user touch "$prefix/share/doc/quillet/probe" 2>/dev/null && fail "$user could write into the prefix"

# user_start [ENV=VALUE...]: starts the installed quillet (or $user_program) as the user,
# with a clean environment plus ENV, from the user's home. Sets E2E_PID to quillet's own
# process.
user_program="$prefix/bin/quillet"
user_start() {
    E2E_RUNS=$((E2E_RUNS + 1))
    (
        cd "$uhome" || exit 1
        exec runuser -u "$user" -- env -i PATH="$ubin:/usr/bin:/bin" HOME="$uhome" \
            DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb \
            ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@" \
            "$user_program"
    ) >"$E2E_TMP/quillet-$E2E_RUNS.log" 2>&1 &
    local runner=$!
    E2E_PIDS+=("$runner")
    quillet_wait_for 20 e2e_child "$runner" || fail "runuser started no program"
    E2E_PID=$(e2e_child "$runner")
    E2E_PIDS+=("$E2E_PID")
}

# The first start, with no runtime folder and nothing in the home folder yet.
user_start
first=$E2E_PID
bar=$(e2e_padbar "$first") || exit 1
e2e_clipbar "$first" >/dev/null || exit 1
# A report box would have come before the bar showed; none is open now either.
e2e_popup "$first" >/dev/null && fail "a message box is open beside the bars"
grep -q 'Failed to find\|Folder path error' "$E2E_TMP/quillet-1.log" && fail "the folder report came"
for folder in "$uhome/.config/Quillet" "$uhome/.local/share/Quillet/Local PADs"; do
    [ -d "$folder" ] || fail "$folder was not made"
    [ "$(stat -c %U "$folder")" = "$user" ] || fail "$folder is not the user's"
done
# The new "Local PADs" got the installed example PAD file.
cmp "$uhome/.local/share/Quillet/Local PADs/Quillet.xml" "$prefix/share/quillet/Quillet.xml" ||
    fail "the example PAD file was not put into the new Local PADs"
note "bars shown, the user's folders made, the example PAD file in Local PADs"

# A second start for the same settings folder, with another environment (a runtime folder,
# the config folder spelled with a separator at its end), is refused with the message.
as_user mkdir -p "$uhome/tmp"
user_start XDG_RUNTIME_DIR="$E2E_TMP/user-runtime" XDG_CONFIG_HOME="$uhome/.config/" TMPDIR="$uhome/tmp"
second=$E2E_PID
message=$(e2e_second_copy_message "$second") || exit 1
e2e_ok_message "$second" "$message"
quillet_wait_for 15 eval "! kill -0 $second" || fail "the second copy still runs"
quillet_pid_alive "$first" || fail "the first copy ended when the second started"
note "a second start with another environment was refused"

# PAD files put into the user's folder are offered at once.
cp "$E2E_DATA/Alpha Tool.xml" "$E2E_DATA/bravo.xml" "$uhome/.local/share/Quillet/Local PADs/"
chown "$user" "$uhome/.local/share/Quillet/Local PADs/"*
e2e_click "$bar" "$E2E_DROPDOWN_X" "$E2E_GRAB_Y"
e2e_wait 5 "the drop-down list did not open" e2e_popup "$first"
xdotool key b || fail "xdotool key b"
sleep 0.2
xdotool key Return || fail "xdotool key Return"
e2e_wait 5 "the drop-down list did not close" eval "! e2e_popup $first"
e2e_grab "$bar" "$GRAB_TITLE"
e2e_expect_clipboard 'Bravo Café “Pro”' "Title of bravo.xml from the user's Local PADs"
note "the list offers the user's PAD files"

# The menu: Open Local PADs Folder (its 11th item, separators not counted, as in
# e2e_commands.sh) opens the user's folder; Help (the 13th, after Set Up Browsers...), with
# no help file beside the installed program, opens the installed user guide.
choose() { e2e_choose "$bar" "$first" "$1"; }
choose 11
e2e_wait 10 "Open Local PADs Folder did not reach the opener" \
    eval "[ \"\$(wc -l <'$opener_log' 2>/dev/null)\" -ge 1 ]"
choose 13
e2e_wait 10 "Help did not reach the opener" eval "[ \"\$(wc -l <'$opener_log' 2>/dev/null)\" -ge 2 ]"
expected=$(printf '%s\n' "$uhome/.local/share/Quillet/Local PADs" "$prefix/share/doc/quillet/Quillet Help.html")
[ "$(cat "$opener_log")" = "$expected" ] || fail "the opener got: $(cat "$opener_log")"
e2e_popup "$first" >/dev/null && fail "Help showed a message"
note "the folder and the user guide were opened"

# SIGTERM: the settings go to the user's config folder; nothing was written beside the
# program.
ini="$uhome/.config/Quillet/Quillet.ini"
[ -e "$ini" ] && fail "Quillet.ini exists before the program closed"
kill -TERM "$first"
quillet_wait_for 15 eval "! kill -0 $first" || fail "quillet still runs after SIGTERM"
[ -s "$ini" ] || fail "SIGTERM did not write $ini"
[ "$(stat -c %U "$ini")" = "$user" ] || fail "Quillet.ini is not the user's"
# shellcheck disable=SC2034 # read by e2e_expect_ini
E2E_INI=$ini
e2e_expect_ini "Position Left" LocalPadsForm $(((E2E_SCREEN_W - 800) * 15 / 2))
changed=$(find "$prefix" -newer "$E2E_TMP/installed")
[ -z "$changed" ] || fail "written into the prefix: $changed"
note "SIGTERM wrote the user's Quillet.ini"

# A program folder whose name is not UTF-8 (unpacked from a Windows archive), holding a
# portable "Local PADs": its name cannot be spelled, so the user's folders serve, and
# nothing is made beside the program or at the root.
odd="$E2E_TMP/caf"$'\xe9'
mkdir -m 755 "$odd" "$odd/Local PADs"
cp "$prefix/bin/quillet" "$odd/quillet"
ls -A / >"$E2E_TMP/root-before"
rm "$ini"
user_program="$odd/quillet"
user_start
odd_pid=$E2E_PID
e2e_padbar "$odd_pid" >/dev/null || exit 1
e2e_popup "$odd_pid" >/dev/null && fail "a message box is open beside the bars of the odd folder"
kill -TERM "$odd_pid"
quillet_wait_for 15 eval "! kill -0 $odd_pid" || fail "quillet from the odd folder still runs after SIGTERM"
[ -s "$ini" ] || fail "the copy in the odd folder did not write the user's Quillet.ini"
[ "$(ls -A "$odd")" = $'Local PADs\nquillet' ] || fail "written beside the program: $(ls -A "$odd")"
[ -z "$(ls -A "$odd/Local PADs")" ] || fail "written into the odd folder's Local PADs"
diff "$E2E_TMP/root-before" <(ls -A /) >&2 || fail "the root folder changed"
note "passed"
