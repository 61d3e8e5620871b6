#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling a Wayland program's form on KDE Plasma's Wayland session, run inside one by
# tests/platform/on_kwin.sh (KWin with XWayland on a session bus of its own, the desktop
# portal with KDE's backend): the Qt form runs as a Wayland program, where no XTEST
# keystroke reaches it, and Quillet, on XWayland, types through the portal's RemoteDesktop
# session, asked for at the first paste.
# - A click on a grab button with Paste on Click and Tab after Paste pastes the field into
#   the form's focused line edit, exactly, and moves on: the click on the X11 bar left the
#   keyboard focus in the Wayland form.
# - The next-field key, a KDE shortcut of Quillet's (kglobalaccel), pressed while the
#   Wayland form has the focus (by portalkeys, through a portal session of its own, which
#   KWin takes as a keyboard's), fills the fill order's next step and moves on.
# Usage: on_kwin.sh e2e_fillkde.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER QTFORM PORTALKEYS
set -uo pipefail
bin=${1:?quillet binary}
# shellcheck source=../../scripts/lib.sh
. "${2:?lib.sh}"
fixtures=${3:?fixture folder}
qtform=${4:?qtform binary}
portalkeys=${5:?portalkeys binary}
. "$(dirname "$0")/fillforms.sh"

tmp=$(mktemp -d /tmp/quillet-e2e_fillkde.XXXXXX)
pids=()
cleanup() {
    local status=$? i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do quillet_stop_pid "${pids[i]}" 5; done
    if [ "$status" -ne 0 ]; then
        echo "--- quillet.log" >&2
        grep -v 'selection request' "$tmp/quillet.log" >&2
    fi
    rm -rf "$tmp"
    exit "$status"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir -p "$tmp/program/Local PADs"
cp "$bin" "$tmp/program/quillet"
cp "$fixtures/Fill Form.xml" "$tmp/program/Local PADs/"
printf '%s\n' '[Fill]' PasteOnClick=True TabAfterPaste=True FieldKeys=True ActiveOrder=KDE \
    '[Fill Orders]' KDE=Ver '[PAD File]' 'LastLoaded="Fill Form.xml"' >"$tmp/program/Quillet.ini"
(cd "$tmp" && exec env QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="quillet.*=true" \
    ASAN_OPTIONS=detect_leaks=0 "$tmp/program/quillet") >"$tmp/quillet.log" 2>&1 &
pids+=($!)
quillet_wait_for 30 quillet_find_padbar "${pids[0]}" || fail "no PAD bar"
bar=$(quillet_find_padbar "${pids[0]}")
grep -q "keyboard: KDE's portal" "$tmp/quillet.log" || fail "the program did not choose KDE's keyboard"

state="$tmp/form.state"
QT_QPA_PLATFORM=wayland ASAN_OPTIONS=detect_leaks=0 "$qtform" "$state" 3 >"$state.log" 2>&1 &
pids+=($!)
quillet_wait_for 30 form_focus_is "$state" 0 || {
    cat "$state.log" >&2
    fail "the Wayland form did not show with its first line edit focused"
}

# Title: grab button 3 (see tests/e2e/common.sh).
xdotool mousemove --window "$bar" $((1 + 137 + 27 * 3 + 13)) 8 click 1 || fail "no click"
quillet_wait_for 20 eval "form_is '$state' 0 'Filler Ünïcode' && form_focus_is '$state' 1" ||
    fail "the click did not paste Title into the Wayland form and move on: $(cat "$state")"
echo "e2e_fillkde: a click pasted into the Wayland form through the portal"

"$portalkeys" Ctrl+Alt+N >"$tmp/portalkeys.log" 2>&1 &
pids+=($!)
quillet_wait_for 20 eval "form_is '$state' 1 '3.1.4' && form_focus_is '$state' 2" ||
    fail "the next-field key did not fill the second line edit: $(cat "$state" "$tmp/portalkeys.log")"
form_is "$state" 0 'Filler Ünïcode' || fail "the first line edit changed: $(cat "$state")"
echo "e2e_fillkde: KDE's shortcut of the next-field key filled the Wayland form: passed"
