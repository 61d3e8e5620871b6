#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Filling a Wayland program's form on a Wayland desktop, the bars in the compositor's
# XWayland: the GTK form runs as a Wayland program (GDK_BACKEND=wayland), where no XTEST
# keystroke reaches it. On sway Quillet types through the compositor's virtual keyboard:
# - a click on a grab button with Paste on Click and Tab after Paste pastes the field into
#   the form's focused entry, exactly, and moves on: the click on the X11 bar left the
#   keyboard focus in the Wayland form;
# - `quillet --action next`, what a desktop's key binding runs, fills the fill order's next
#   step the same way, and `--action restart` starts the order again.
# Usage: e2e_fillwayland.sh QUILLET_BINARY LIB_SH FIXTURE_FOLDER COMPOSITOR
E2E_COMPOSITOR=${4:?sway}
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/fillforms.sh"

TITLE='Filler Ünïcode'
AUTH_DECODED='Müller & Söhne'

e2e_copy_fixtures "Fill Form.xml"
cat >"$E2E_INI" <<'INI'
[Fill]
PasteOnClick=True
TabAfterPaste=True
ActiveOrder=Wayland
[Fill Orders]
Wayland=Auth,Ver
[PAD File]
LastLoaded="Fill Form.xml"
INI

e2e_start QT_LOGGING_RULES="quillet.*=true"
pid=$E2E_PID
bar=$(e2e_padbar "$pid") || exit 1
log="$E2E_TMP/quillet-$E2E_RUNS.log"
e2e_wait 10 "the program did not choose the compositor's virtual keyboard" \
    grep -q "keyboard: the compositor's virtual keyboard" "$log"

# The form, a Wayland program: it takes the focus when it shows, its first entry focused.
state="$E2E_TMP/form.state"
NO_AT_BRIDGE=1 GDK_BACKEND=wayland WAYLAND_DISPLAY="$E2E_WAYLAND" \
    /usr/bin/python3 "$FILL_GTKFORM" "$state" 3 >"$state.log" 2>&1 &
E2E_PIDS+=($!)
if ! quillet_wait_for 30 form_focus_is "$state" 0; then
    cat "$state.log" >&2
    fail "the Wayland form did not show with its first entry focused"
fi
note "the GTK form runs as a Wayland program, its first entry focused"

# A click on Title: pasted into the Wayland form, then Tab.
e2e_grab "$bar" "$GRAB_TITLE"
e2e_wait 10 "the click did not paste Title into the Wayland form and move on" \
    eval "form_is '$state' 0 '$TITLE' && form_focus_is '$state' 1"
note "a click pasted into the Wayland form"

# The desktop's key binding: the order's steps, Auth (decoded) then Ver.
action() {
    env XDG_RUNTIME_DIR="$E2E_RUNTIME" HOME="$E2E_HOME" "$E2E_PROG/quillet" --action "$1" ||
        fail "quillet --action $1 failed"
}
action restart
action next
e2e_wait 10 "--action next did not fill the second entry" \
    eval "form_is '$state' 1 '$AUTH_DECODED' && form_focus_is '$state' 2"
action next
# Its Tab leaves the last entry.
e2e_wait 10 "--action next did not fill the third entry" \
    eval "form_is '$state' 2 '3.1.4' && ! form_focus_is '$state' 2"
form_is "$state" 0 "$TITLE" || fail "the first entry changed: $(form_value "$state" 0)"
note "quillet --action filled the Wayland form field by field"
note "passed"
